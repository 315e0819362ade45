/*
 * Runs Formula::evaluate over two tables: expressions with the cents they must give, and
 * expressions that must be refused with a telling message. Both use the same small set of lines,
 * built anew for each evaluation, so no case affects another. Lines and results are in cents while
 * constants in an expression are reais, so a branch giving 5 is expected as 500.
 */
#include "Formula.h"

#include <gtest/gtest.h>

using lucro::Cents;
using lucro::Formula;
using lucro::FormulaContext;

namespace {

// The three months make 20000 * MESES_PERIODO() 60.000,00, which is 6000000 cents.
FormulaContext context(int months = 3)
{
    FormulaContext c;
    c.months = months;
    c.line = [](const QString& code) -> std::optional<Cents> {
        if (code == "2") {
            return 10000000; // 100.000,00
        }
        if (code == "93") {
            return 2500050; // 25.000,50
        }
        if (code == "168") {
            return 500000; // 5.000,00
        }
        if (code == "171") {
            return -100; // -1,00
        }
        // One cent, the smallest amount, shows the rounding: half of it gives 1, and -1 when
        // negated.
        if (code == "2.01") {
            return 1; // 0,01
        }
        // An empty result marks a code as unknown, which R999 relies on.
        return std::nullopt;
    };
    return c;
}

struct Case {
    const char* name;
    const char* text;
    Cents expected;
};

// Results in cents.
const Case kCases[] = {
    {"sum of lines", "R2 + R93 - R168", 12000050},
    {"precedence", "R2 + R93 * 2", 15000100},
    {"parentheses", "(R2 + R93) * 2", 25000100},
    {"division", "R2 / 3", 3333333},
    {"percent of a line", "R93 * 0.3", 750015},
    {"half a cent rounds away from zero", "R2.01 * 0.5", 1},
    {"and so does a negative one", "-R2.01 * 0.5", -1},
    {"decimal comma", "R93 * 0,1", 250005},
    {"unary minus", "-R171", 100},
    {"code with a dot", "R2.01 * 100", 100},
    {"constants are reais", "20000 * MESES_PERIODO()", 6000000},
    {"SE takes ENTAO", "SE R171 > 0 ENTAO R171 SENAO 0 FIM_SE", 0},
    {"SE takes SENAO", "SE R2 >= 100000 ENTAO R2 - 100000 SENAO 0 FIM_SE", 0},
    {"SE with E and OU", "SE R2 > 0 E (R171 < 0 OU R93 = 0) ENTAO 1 SENAO 2 FIM_SE", 100},
    {"nested SE", "SE R171 <> 0 ENTAO SE R171 < 0 ENTAO -R171 SENAO R171 FIM_SE SENAO 0 FIM_SE", 100},
    {"keywords in any case", "se r2 > 0 entao 1 senao 0 fim_se", 100},
    {"division by zero in the branch not taken", "SE R171 < 0 ENTAO 0 SENAO R2 / 0 FIM_SE", 0},
    {"NAO", "SE NAO R171 > 0 ENTAO 5 SENAO 7 FIM_SE", 500},
};

TEST(Formula, EvaluatesTheTablesLanguage)
{
    for (const Case& c : kCases) {
        const auto r = Formula::evaluate(QString::fromUtf8(c.text), context());
        // Stops at a missing value, since the next line dereferences it.
        ASSERT_TRUE(r.value.has_value()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(*r.value, c.expected) << c.name;
    }
}

struct Refused {
    const char* text;
    const char* shows; // part of the message
};

// Positions count from 1: in "R2 + * R93" the stray * is the sixth character.
const Refused kRefused[] = {
    {"R2 + * R93", "posição 6"},
    {"(R2 + R93", "falta fechar o parêntese"},
    {"SE R2 > 0 ENTAO 1", "SE sem FIM_SE"},
    {"R999 + 1", "linha 999 desconhecida"},
    {"R2 / (R93 - R93)", "divisão por zero"},
    {"LUCRO_LIQUIDO - 1", "símbolo inesperado"},
    {"", "fórmula vazia"},
    {"R2 R93", "texto inesperado"},
};

TEST(Formula, RefusesWhatItCannotReadShowingTheExpression)
{
    for (const Refused& c : kRefused) {
        const QString text = QString::fromUtf8(c.text);
        const auto r = Formula::evaluate(text, context());
        EXPECT_FALSE(r.value.has_value()) << c.text;
        // The message must quote the whole expression, even an empty one, as «».
        EXPECT_TRUE(r.error.contains(QStringLiteral("«%1»").arg(text))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.shows))) << r.error.toStdString();
    }
}

} // namespace

/*
 * Evaluates a formula text while parsing it, with no syntax tree in between. Each precedence level
 * is one method that calls the next tighter one, from orExpr() down to primary(), and all share
 * the cursor m_pos. A method leaves the cursor just after what it read, and run() demands that
 * nothing is left over. Errors travel as a thrown Refusal, which evaluate() turns into the
 * result's error text. Values are in reais throughout; evaluate() converts them to cents once, at
 * the end.
 */
#include "Formula.h"

#include <cmath>

namespace lucro {

namespace {

// The position counts from zero; evaluate() adds one when it writes the message.
struct Refusal {
    QString why;
    int at;
};

// Recursive descent over the text, evaluating as it goes; a branch of SE that is not taken is
// read with `live` off, so its division by zero or unknown line does not refuse the formula.
class Parser {
public:
    Parser(const QString& text, const FormulaContext& context) : m_text(text), m_ctx(context) {}

    long double run()
    {
        skipBlanks();
        if (atEnd()) {
            fail(QStringLiteral("fórmula vazia"));
        }
        // The text after the expression is checked below, so "1 2" is refused at position 3
        // instead of yielding 1.
        const long double v = orExpr(true);
        skipBlanks();
        if (!atEnd()) {
            fail(QStringLiteral("texto inesperado"));
        }
        return v;
    }

private:
    [[noreturn]] void fail(const QString& why) const { throw Refusal{why, int(m_pos)}; }

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }

    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace()) {
            ++m_pos;
        }
    }

    // A keyword at the cursor, as a whole word; consumed when found.
    bool keyword(const char* word)
    {
        skipBlanks();
        const QString w = QString::fromLatin1(word);
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0) {
            return false;
        }
        const qsizetype end = m_pos + w.size();
        // The word must end here, so "SE" does not match the start of "SENAO", nor "E" that of
        // "ENTAO". It also means "1E5" is no exponent: the E is not taken and the text is refused.
        // On failure the cursor has moved past blanks at most, so the caller can try another word.
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_'))) {
            return false;
        }
        m_pos = end;
        return true;
    }

    bool symbol(const char* s)
    {
        skipBlanks();
        const QString w = QString::fromLatin1(s);
        if (m_text.mid(m_pos, w.size()) == w) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    // The right side is parsed even when the left already decides, because the cursor has to pass
    // it. There is no short circuit: "1 OU 1/0" is refused.
    long double orExpr(bool live)
    {
        long double v = andExpr(live);
        while (keyword("OU")) {
            const long double r = andExpr(live);
            v = (v != 0 || r != 0) ? 1 : 0;
        }
        return v;
    }

    // Binds tighter than OU: "1 OU 0 E 0" is read as 1 OU (0 E 0) and gives 1.
    long double andExpr(bool live)
    {
        long double v = notExpr(live);
        while (keyword("E")) {
            const long double r = notExpr(live);
            v = (v != 0 && r != 0) ? 1 : 0;
        }
        return v;
    }

    // NAO covers the whole comparison after it, so "NAO R1 = 2" negates the result of R1 = 2.
    long double notExpr(bool live)
    {
        if (keyword("NAO")) {
            return notExpr(live) == 0 ? 1 : 0;
        }
        return comparison(live);
    }

    // Takes one comparison at most: in "1 < 2 < 3" the second "<" is left over and run() refuses
    // the text. Trying "<" before "<=" would leave the "=" behind for sum() to stumble on.
    long double comparison(bool live)
    {
        const long double l = sum(live);
        // Two-character operators first.
        if (symbol("<>")) {
            return l != sum(live) ? 1 : 0;
        }
        if (symbol("<=")) {
            return l <= sum(live) ? 1 : 0;
        }
        if (symbol(">=")) {
            return l >= sum(live) ? 1 : 0;
        }
        if (symbol("<")) {
            return l < sum(live) ? 1 : 0;
        }
        if (symbol(">")) {
            return l > sum(live) ? 1 : 0;
        }
        if (symbol("=")) {
            return l == sum(live) ? 1 : 0;
        }
        return l;
    }

    long double sum(bool live)
    {
        long double v = product(live);
        for (;;) {
            if (symbol("+")) {
                v += product(live);
            } else if (symbol("-")) {
                v -= product(live);
            } else {
                return v;
            }
        }
    }

    long double product(bool live)
    {
        long double v = unary(live);
        for (;;) {
            if (symbol("*")) {
                v *= unary(live);
            } else if (symbol("/")) {
                // Remembered before the divisor is read, so the refusal points right after the
                // slash: "4/0" reports position 3.
                const int at = int(m_pos);
                const long double d = unary(live);
                if (d == 0) {
                    if (live) {
                        throw Refusal{QStringLiteral("divisão por zero"), at};
                    }
                    // In a branch not taken, line references read as 0, so a zero divisor is
                    // normal here. The placeholder 0 is later discarded by SE.
                    v = 0;
                } else {
                    v /= d;
                }
            } else {
                return v;
            }
        }
    }

    long double unary(bool live)
    {
        if (symbol("-")) {
            return -unary(live);
        }
        if (symbol("+")) {
            return unary(live);
        }
        return primary(live);
    }

    long double primary(bool live)
    {
        skipBlanks();
        if (atEnd()) {
            fail(QStringLiteral("a fórmula termina antes do esperado"));
        }
        if (symbol("(")) {
            const long double v = orExpr(live);
            if (!symbol(")")) {
                fail(QStringLiteral("falta fechar o parêntese"));
            }
            return v;
        }
        if (keyword("SE")) {
            const long double cond = orExpr(live);
            if (!keyword("ENTAO")) {
                fail(QStringLiteral("SE sem ENTAO"));
            }
            // Both branches are parsed to move the cursor, but just the chosen one is live. With
            // R1 at zero, "SE R1 = 0 ENTAO 0 SENAO 10 / R1 FIM_SE" reads the division with live
            // off and gives 0. Without SENAO, a false condition gives 0.
            const long double yes = orExpr(live && cond != 0);
            long double no = 0;
            if (keyword("SENAO")) {
                no = orExpr(live && cond == 0);
            }
            if (!keyword("FIM_SE")) {
                fail(QStringLiteral("SE sem FIM_SE"));
            }
            return cond != 0 ? yes : no;
        }
        if (keyword("MESES_PERIODO")) {
            if (!symbol("(") || !symbol(")")) {
                fail(QStringLiteral("MESES_PERIODO deve ser seguido de ()"));
            }
            return m_ctx.months;
        }
        if (peek().isDigit()) {
            return number();
        }
        // Has to come after the keyword tests and takes digits and dots as the code. A trailing
        // dot is handed back to the text: "R93." gives code 93 and leaves the dot to be refused.
        if (peek() == QLatin1Char('R') || peek() == QLatin1Char('r')) {
            const qsizetype start = m_pos;
            ++m_pos;
            QString code;
            while (!atEnd() && (peek().isDigit() || peek() == QLatin1Char('.'))) {
                code += peek();
                ++m_pos;
            }
            while (code.endsWith(QLatin1Char('.'))) {
                code.chop(1);
                --m_pos;
            }
            if (code.isEmpty()) {
                m_pos = start;
                fail(QStringLiteral("referência de linha sem código"));
            }
            if (!live) {
                return 0;
            }
            // A context without a lookup function treats every line as unknown. The value arrives
            // in cents and is divided by 100 below.
            const auto v = m_ctx.line ? m_ctx.line(code) : std::nullopt;
            if (!v) {
                throw Refusal{QStringLiteral("linha %1 desconhecida").arg(code), int(start)};
            }
            return static_cast<long double>(*v) / 100.0L;
        }
        fail(QStringLiteral("símbolo inesperado"));
    }

    long double number()
    {
        QString digits;
        bool decimal = false;
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isDigit()) {
                digits += c;
            } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !decimal && m_pos + 1 < m_text.size()
                       && m_text.at(m_pos + 1).isDigit()) {
                digits += QLatin1Char('.');
                decimal = true;
            } else {
                break;
            }
            ++m_pos;
        }
        return digits.toDouble();
    }

    // References, not copies: the parser may not outlive the text and context, which holds for the
    // temporary in evaluate().
    const QString& m_text;
    const FormulaContext& m_ctx;
    qsizetype m_pos = 0;
};

} // namespace

FormulaResult Formula::evaluate(const QString& text, const FormulaContext& context)
{
    try {
        const long double reais = Parser(text, context).run();
        // A product of reais by a decimal constant lands a hair off the exact figure in binary:
        // cut that noise before rounding, so 30 % of 100,05 is 30,015 and rounds to 30,02.
        const long double cents = std::roundl(reais * 100.0L * 10000.0L) / 10000.0L;
        // Catches infinity and NaN as well as huge results, and keeps the figure well inside
        // qint64 so that llround() below cannot overflow. The bound is in cents.
        if (!std::isfinite(double(cents)) || std::fabs(double(cents)) >= 1e17) {
            return {std::nullopt, QStringLiteral("Fórmula «%1»: resultado fora do limite.").arg(text)};
        }
        // Sums of cents in a long double may land a hair off the cent: round half away from zero.
        return {static_cast<Cents>(std::llround(double(cents))), {}};
    } catch (const Refusal& r) {
        return {std::nullopt,
                QStringLiteral("Fórmula não reconhecida: «%1» (posição %2: %3).").arg(text).arg(r.at + 1).arg(r.why)};
    }
}

} // namespace lucro

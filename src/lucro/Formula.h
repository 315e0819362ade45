#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace lucro {

using Cents = qint64;

// The formula language of the standard tables' computed lines:
//   + - * /, parentheses, numbers ("0.3" or "0,3"), line references R<code> ("R93", "R2.01"),
//   comparisons = <> < > <= >=, E / OU / NAO, SE cond ENTAO expr SENAO expr FIM_SE,
//   MESES_PERIODO() (the months of the period).
// Keywords are read in any letter case. Amounts are evaluated in reais and the result is
// rounded once, to the cent, half away from zero.
struct FormulaContext {
    // The value of a line in cents; nullopt when the line is unknown (the formula is refused).
    std::function<std::optional<Cents>(const QString& code)> line;
    int months = 12;
};

struct FormulaResult {
    std::optional<Cents> value; // empty when refused
    QString error;              // Portuguese, showing the expression; empty when evaluated
};

class Formula {
public:
    static FormulaResult evaluate(const QString& text, const FormulaContext& context);
};

} // namespace lucro

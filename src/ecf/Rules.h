#pragma once

#include <QString>
#include <QVector>

namespace ecf {

enum class Severity { Error, Warning };

// One rule of the check, for one record of one layout version. Which rules are errors and
// which warnings changes with the layout: it lives here and nowhere else.
struct Rule {
    QString id;     // "VALOR_DETALHADO", ... (the validator's name in the description)
    QString record; // "M300", "M310", ... ("M350", "M360", ... for the CSLL)
    int layout = 0; // layout version of the return
    Severity severity = Severity::Error;
    QString message; // Portuguese, with %1.. for the figures named in the description
    QString description;
};

namespace rules {
// The layout of the return for a calendar year.
int layoutForYear(int year);
// The whole table.
const QVector<Rule>& all();
// The rule for (id, record, layout); raises std::logic_error when the table lacks it (a rule
// used by the code must be in the table).
const Rule& find(const QString& id, const QString& record, int layout);
// "M300" for IRPJ ("I"), "M350" for CSLL; the children likewise (M305/M355, M310/M360,
// M312/M362). base is the IRPJ record's name.
QString recordOf(const QString& base, const QString& tax);
QString severityText(Severity s); // "erro" / "aviso"
} // namespace rules

} // namespace ecf

#pragma once

#include "Periods.h"
#include "Rules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ecf {

// One result of the check: what rule, where (period, tax, code, date, the adjustment to open),
// the message and the figures compared.
struct Finding {
    Severity severity = Severity::Error;
    QString rule;
    QString record; // M300, M310, ...
    QString period; // A00, T01.. (empty when not tied to one)
    QDate periodFrom;
    QDate periodTo;
    QString tax; // "I" or "C"
    QString code;
    QDate date; // the adjustment's date
    QString message;
    QString figures;        // "VALOR 1.500,00; soma M310 1.450,00", empty when none
    double nrSeqLalurA = 0; // the adjustment to open; 0 when none
};

using Findings = QVector<Finding>;

int errorCount(const Findings& findings);
int warningCount(const Findings& findings);

} // namespace ecf

namespace ecf {

struct Adjustment;

// A finding of a rule of the table: its severity and message (the args fill %1..%4) come
// from the rule of (id, the tax's record for base, layout). The adjustment, when given, is
// the one the finding opens and dates it.
Finding makeFinding(const QString& id, const QString& baseRecord, int layout, const QString& tax, const Period* period,
                    const Adjustment* adjustment, const QString& code, const QStringList& args = {},
                    const QString& figures = {});

} // namespace ecf

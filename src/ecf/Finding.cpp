/*
 * Counts findings by severity and builds them from the rules table, so that a caller names the
 * rule, the place and the figures while severity and wording come from the table.
 */
#include "Finding.h"

#include "Register.h"

#include <algorithm>

namespace ecf {

int errorCount(const Findings& findings)
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
                             [](const Finding& f) { return f.severity == Severity::Error; }));
}

int warningCount(const Findings& findings)
{
    // Whatever is not an error counts as a warning, so the two counts always add up to the size of
    // the list.
    return int(findings.size()) - errorCount(findings);
}

Finding makeFinding(const QString& id, const QString& baseRecord, int layout, const QString& tax, const Period* period,
                    const Adjustment* adjustment, const QString& code, const QStringList& args, const QString& figures)
{
    const QString record = rules::recordOf(baseRecord, tax);
    // The rule is looked up under the tax's own record, so the mapping above has to come first.
    const Rule& rule = rules::find(id, record, layout);
    Finding f;
    f.severity = rule.severity;
    f.rule = rule.id;
    f.record = record;
    // Without a period the dates stay null and the id empty.
    if (period) {
        f.period = period->id;
        f.periodFrom = period->from;
        f.periodTo = period->to;
    }
    f.tax = tax;
    f.code = code;
    if (adjustment) {
        f.date = adjustment->date;
        f.nrSeqLalurA = adjustment->nrSeqLalurA;
    }
    // Filled in one pass, so a % inside an argument stays as it is.
    switch (args.size()) {
    case 0:
        f.message = rule.message;
        break;
    case 1:
        f.message = rule.message.arg(args.at(0));
        break;
    case 2:
        f.message = rule.message.arg(args.at(0), args.at(1));
        break;
    case 3:
        f.message = rule.message.arg(args.at(0), args.at(1), args.at(2));
        break;
    default:
        // Takes the first four arguments; a fifth would be ignored.
        f.message = rule.message.arg(args.at(0), args.at(1), args.at(2), args.at(3));
        break;
    }
    f.figures = figures;
    return f;
}

} // namespace ecf

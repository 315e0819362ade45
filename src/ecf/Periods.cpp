/*
 * Cuts a calendar year into one period or four adjoining ones.
 */
#include "Periods.h"

namespace ecf {

QVector<Period> periodsOf(int year, PeriodKind kind)
{
    if (kind == PeriodKind::Annual) {
        return {{QStringLiteral("A00"), QDate(year, 1, 1), QDate(year, 12, 31)}};
    }
    QVector<Period> out;
    for (int q = 0; q < 4; ++q) {
        const QDate from(year, 3 * q + 1, 1);
        // For q = 1: T02, 1 April to 30 June.
        out.append({QStringLiteral("T%1").arg(q + 1, 2, 10, QLatin1Char('0')), from, from.addMonths(3).addDays(-1)});
    }
    return out;
}

} // namespace ecf

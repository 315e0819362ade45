/*
 * Copies a demonstration table into the register's data, replacing title, headings and rows.
 */
#include "DemonstrationData.h"

namespace reports {

void setDemonstration(RegisterData& data, const lucro::DemonstrationTable& table)
{
    // Cleared first, so a repeated call does not append duplicate rows.
    data.demonstration.clear();
    data.demonstrationHeadings = table.headings;
    // Without periods, the headings remain but title and rows are empty.
    if (table.periods.isEmpty()) {
        data.demonstrationTitle.clear();
        return;
    }
    // The first period names the tax and year for the whole table.
    const lucro::Demonstration& first = table.periods.first();
    data.demonstrationTitle =
        QStringLiteral("Demonstração do Lucro Real - %1, ano %2")
            .arg(first.tax == QLatin1String("C") ? QStringLiteral("CSLL") : QStringLiteral("IRPJ"))
            .arg(first.year);
    for (const lucro::DemonstrationRow& r : table.rows) {
        data.demonstration.append({r.code, r.text, r.values});
    }
}

} // namespace reports

/*
 * Maps the first character of an account code to a nature. The map comes from the usual chart, a
 * company's group in an INI file or the text form, and both parsers accept the values 1 to 4 and
 * pass over others. natureOf gives no value for an empty code or a first character that is not in
 * the map, so callers must handle that case.
 */
#include "AccountNatures.h"

#include <QSettings>
#include <QStringList>

namespace ecf {

AccountNatures AccountNatures::usualChart()
{
    AccountNatures n;
    n.set(QLatin1Char('1'), Nature::Asset);
    n.set(QLatin1Char('2'), Nature::Liability);
    // The digit 0 gets no nature, and Equity does not occur in this chart.
    for (char d = '3'; d <= '9'; ++d) {
        n.set(QLatin1Char(d), Nature::Result);
    }
    return n;
}

AccountNatures AccountNatures::fromSettings(const QString& iniPath, const QString& company)
{
    AccountNatures n = usualChart();
    if (iniPath.isEmpty()) {
        return n;
    }
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Empresa") + company);
    bool own = false;
    for (char d = '0'; d <= '9'; ++d) {
        const QString key = QStringLiteral("Natureza") + QLatin1Char(d);
        if (!ini.contains(key)) {
            continue;
        }
        // The first key found drops the usual chart, even if its value is then refused. A group
        // with just Natureza1=01 and Natureza3=04 leaves codes starting with 2 unknown.
        if (!own) {
            n.clear();
            own = true;
        }
        // Text that is no number converts to 0, which the range refuses; 02 is read in base ten as
        // 2, Liability.
        const int value = ini.value(key).toString().trimmed().toInt();
        if (value >= 1 && value <= 4) {
            n.set(QLatin1Char(d), static_cast<Nature>(value));
        }
    }
    return n;
}

QString AccountNatures::toText() const
{
    QStringList pairs;
    for (auto it = m_byDigit.constBegin(); it != m_byDigit.constEnd(); ++it) {
        pairs << QStringLiteral("%1=%2").arg(it.key()).arg(int(it.value()), 2, 10, QLatin1Char('0'));
    }
    return pairs.join(QLatin1Char(','));
}

AccountNatures AccountNatures::fromText(const QString& text)
{
    AccountNatures n;
    // A digit given twice takes its last valid value, and a pair without an equals sign reads as 0
    // and is skipped.
    for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString digit = pair.section(QLatin1Char('='), 0, 0).trimmed();
        const int value = pair.section(QLatin1Char('='), 1).trimmed().toInt();
        if (digit.size() == 1 && digit.at(0).isDigit() && value >= 1 && value <= 4) {
            n.set(digit.at(0), static_cast<Nature>(value));
        }
    }
    return n.m_byDigit.isEmpty() ? usualChart() : n;
}

std::optional<Nature> AccountNatures::natureOf(const QString& accountCode) const
{
    const QString code = accountCode.trimmed();
    if (code.isEmpty()) {
        return std::nullopt;
    }
    const auto it = m_byDigit.constFind(code.at(0));
    if (it == m_byDigit.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace ecf

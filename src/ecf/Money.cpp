#include "Money.h"

#include <cmath>

namespace ecf::money {

std::optional<Cents> fromStored(double value)
{
    // The server's limit for amounts (server::values::kMaxAmount): beyond it a double no longer
    // holds the cents, so no cent read from it could be trusted.
    if (!std::isfinite(value) || std::fabs(value) >= 1e13) {
        return std::nullopt;
    }
    return static_cast<Cents>(std::llround(value * 100.0));
}

namespace {
QString withSeparator(Cents value, const QString& thousands)
{
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString units = QString::number(magnitude / 100);
    if (!thousands.isEmpty()) {
        for (int i = int(units.size()) - 3; i > 0; i -= 3) {
            units.insert(i, thousands);
        }
    }
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + units + QLatin1Char(',') + cents;
}
} // namespace

QString fileText(Cents value)
{
    return withSeparator(value, {});
}

QString displayText(Cents value)
{
    return withSeparator(value, QStringLiteral("."));
}

} // namespace ecf::money

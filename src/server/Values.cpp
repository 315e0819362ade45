/*
 * Converts between the QVariants that calls and tables carry and the plain texts, doubles and day
 * counts the server works with. Doubtful input gives nullopt or false instead of an exception, and
 * the caller decides how to refuse it. Dates and times become days since a fixed epoch with the
 * time as a fraction, and the date and number readers build on each other. The functions keep no
 * state beyond constants.
 */
#include "Values.h"

#include <QDateTime>
#include <QMetaType>
#include <cmath>

namespace server::values {

namespace {
// Day 0; 1 January 1900 is therefore day 2, and earlier dates are negative.
const QDate kEpoch(1899, 12, 30);

std::optional<double> dayInRange(double days)
{
    static const double first = daysOf(QDate(1, 1, 1));
    // The upper bound is the day after the last one and is excluded, so any time on 31 December
    // 9999 still passes: 2958465.5 is in, 2958466 is out.
    static const double last = daysOf(QDate(9999, 12, 31)) + 1.0;
    return std::isfinite(days) && days >= first && days < last ? std::optional<double>(days) : std::nullopt;
}
} // namespace

bool isInRange(double v)
{
    return std::isfinite(v) && std::fabs(v) < kMaxMagnitude;
}

bool isAmount(double v)
{
    return std::isfinite(v) && std::fabs(v) < kMaxAmount;
}

QString maxAmountText()
{
    // Written by hand from kMaxAmount (1e13); change the two together.
    return QStringLiteral("10.000.000.000.000,00");
}

bool isAmountField(const QString& name)
{
    return name.startsWith(QLatin1String("VR"), Qt::CaseInsensitive);
}

double daysOf(const QDate& date)
{
    return static_cast<double>(kEpoch.daysTo(date));
}

QDate dateOfDays(double days)
{
    // floor, not truncation, keeps times before the epoch on their own day: -0.25 gives day -1, 29
    // December 1899, where a plain cast would give day 0. days must be finite and fit a qint64.
    return kEpoch.addDays(static_cast<qint64>(std::floor(days)));
}

std::optional<double> dayCount(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().isValid() ? std::optional<double>(daysOf(v.toDate())) : std::nullopt;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) {
            return std::nullopt;
        }
        // Milliseconds over those of a full day: 18:00 is 64800000 / 86400000 = 0.75. The fraction
        // is added for negative days too, which is what dateOfDays expects.
        const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
        return daysOf(dt.date()) + frac;
    }
    case QMetaType::QString: {
        const QString text = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            dt = QDateTime::fromString(text, Qt::ISODate);
        }
        // Goes back through the QDateTime case above, so text and date-time values share one
        // formula.
        if (dt.isValid()) {
            return dayCount(QVariant(dt));
        }
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? std::optional<double>(daysOf(d)) : std::nullopt;
    }
    default: {
        const auto n = number(v);
        return n ? dayInRange(*n) : std::nullopt;
    }
    }
}

std::optional<double> dateArgument(const QVariant& v)
{
    const int type = v.metaType().id();
    // Keeps out the texts and bare numbers that dayCount would accept.
    if (type != QMetaType::QDate && type != QMetaType::QDateTime) {
        return std::nullopt;
    }
    return dayCount(v);
}

std::optional<double> number(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    // Text ends here, even "12", and so does a Bool.
    default:
        return std::nullopt;
    }
}

bool isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

bool isStorable(const QString& text)
{
    return !text.contains(QChar(0)) && text.isValidUtf16();
}

QVariant fromColumn(const QVariant& stored, classlib::TFieldType type)
{
    if (!stored.isValid() || stored.isNull()) {
        return {};
    }
    if (type == classlib::TFieldType::String) {
        return stored.toString();
    }
    return stored.toDouble();
}

bool sameValue(const QVariant& a, const QVariant& b, classlib::TFieldType type)
{
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    // For texts null and "" are equal; for numbers null equals only null, not 0.
    if (type == classlib::TFieldType::String) {
        return (nullA ? QString() : a.toString()) == (nullB ? QString() : b.toString());
    }
    if (nullA || nullB) {
        return nullA == nullB;
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    // The tolerance grows with the values but never falls below 1e-9: around 1000000 it is 0.001.
    return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

QString numberText(double v)
{
    // Whole numbers below 1e15 are written digit by digit, so even kMaxKey shows no exponent.
    // Others get 15 significant digits, which hides binary noise: 0.1 + 0.2 gives "0.3".
    if (std::floor(v) == v && std::fabs(v) < 1e15) {
        return QString::number(static_cast<qint64>(v));
    }
    return QString::number(v, 'g', 15);
}

} // namespace server::values

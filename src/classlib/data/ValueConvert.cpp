/*
 * Converts values between text, numbers, day counts and the variants a record set stores, and
 * orders them. toKind brings any incoming variant to the form its field type uses: text, a double,
 * or an invalid variant for null. compareValues and numberOf build on that form. The parse
 * functions report failure by returning false, and toKind turns that into an EDatabaseError.
 */
#include "ValueConvert.h"

#include "ClientDataSet.h"
#include "Exceptions.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace classlib::detail {

namespace {

// Reads the variant's storage directly, so the caller must first have checked that it holds a
// QString.
const QString& stringRef(const QVariant& v)
{
    return *static_cast<const QString*>(v.constData());
}

bool isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// Two-digit years: the nearer century, as users type them.
QDate fixTwoDigitYear(QDate d)
{
    const int current = QDate::currentDate().year();
    // Qt reads a two-digit year as 19xx. If the current year is 2025 the limit is 1975: 24 goes
    // from 1924 to 2024, while 80 stays 1980.
    while (d.year() < current - 50) {
        d = d.addYears(100);
    }
    return d;
}

} // namespace

bool parseNumberC(const QString& text, double& out)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The order of the two locales settles ambiguous text: 1.234 is 1.234 here but 1234 in
    // parseNumberApp. Text such as 1234,5 fails in the C locale and is read by the second attempt.
    out = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        out = appLocale().toDouble(t, &ok);
    }
    return ok;
}

bool parseNumberApp(const QString& text, double& out)
{
    const QString t = text.trimmed();
    bool ok = false;
    out = appLocale().toDouble(t, &ok);
    if (!ok) {
        out = QLocale::c().toDouble(t, &ok);
    }
    return ok;
}

// Takes a date, optionally followed by a space and a time. On failure days is left as it was.
bool parseDateText(const QString& text, double& days)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    const QString datePart = t.section(QLatin1Char(' '), 0, 0);
    const QString timePart = t.section(QLatin1Char(' '), 1).trimmed();
    QDate date;
    // Four-digit years are tried first; only when these forms all fail is the year taken as two
    // digits and moved to its century.
    for (const char* fmt : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}) {
        date = QDate::fromString(datePart, QLatin1String(fmt));
        if (date.isValid()) {
            break;
        }
    }
    if (!date.isValid()) {
        for (const char* fmt : {"dd/MM/yy", "d/M/yy"}) {
            date = QDate::fromString(datePart, QLatin1String(fmt));
            if (date.isValid()) {
                date = fixTwoDigitYear(date);
                break;
            }
        }
    }
    if (!date.isValid()) {
        return false;
    }
    // A date alone means midnight. A time that is present but unreadable rejects the whole text
    // instead of being dropped.
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("HH:mm:ss"));
        if (!time.isValid()) {
            time = QTime::fromString(timePart, QStringLiteral("H:mm"));
        }
        if (!time.isValid()) {
            return false;
        }
    }
    days = dateTimeToDays(QDateTime(date, time));
    return true;
}

QString numberToCText(double v)
{
    // Covers negative zero too, which would otherwise keep its sign.
    if (v == 0.0) {
        return QStringLiteral("0");
    }
    // The shortest digits that read back as the same double, without an exponent: 0.1 stays 0.1.
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}

QString daysToText(double days)
{
    const QDateTime dt = daysToDateTime(days);
    // Midnight is written as the date alone, which parseDateText reads back as midnight: 1.0 gives
    // 31/12/1899 and 1.5 gives 31/12/1899 12:00:00.
    if (dt.time() == QTime(0, 0)) {
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    }
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

double numberOf(const QVariant& v)
{
    if (!v.isValid()) {
        return 0.0;
    }
    if (v.metaType().id() == QMetaType::Double) {
        return *static_cast<const double*>(v.constData());
    }
    return v.toDouble();
}

QVariant toKind(const TFieldDef& def, const QVariant& v)
{
    // A variant can have a type and still be null. Both cases become the invalid variant, since
    // that is what compareValues and TField test for.
    if (!v.isValid() || v.isNull()) {
        return {};
    }
    const int id = v.metaType().id();
    switch (def.type) {
    case TFieldType::String: {
        QString s;
        // Numbers become text with a decimal point whatever the locale, the form parseNumberC
        // tries first.
        if (id == QMetaType::Double || id == QMetaType::Float) {
            s = numberToCText(v.toDouble());
        } else if (id == QMetaType::QDate) {
            s = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        } else if (id == QMetaType::QDateTime) {
            s = daysToText(dateTimeToDays(v.toDateTime()));
        } else {
            s = v.toString();
        }
        if (def.size > 0 && s.size() > def.size) {
            s.truncate(def.size);
        }
        return s;
    }
    case TFieldType::Float: {
        if (id == QMetaType::Double) {
            return v;
        }
        if (id == QMetaType::QString) {
            const QString& s = stringRef(v);
            if (s.trimmed().isEmpty()) {
                return {};
            }
            double d = 0;
            // Text assigned to a number field is read with the C locale first, unlike text typed
            // through TField::SetText.
            if (!parseNumberC(s, d)) {
                throw EDatabaseError(QStringLiteral("'%1' is not a valid number").arg(s));
            }
            return d;
        }
        if (id == QMetaType::QDate) {
            return dateToDays(v.toDate());
        }
        if (id == QMetaType::QDateTime) {
            return dateTimeToDays(v.toDateTime());
        }
        bool ok = false;
        // Other types, such as integers, are left to QVariant's own conversion, and ok tells
        // whether there is one.
        const double d = v.toDouble(&ok);
        if (!ok) {
            throw EDatabaseError(QStringLiteral("'%1' is not a valid number").arg(v.toString()));
        }
        return d;
    }
    case TFieldType::DateTime: {
        if (id == QMetaType::Double) {
            return v;
        }
        if (id == QMetaType::QDate) {
            return dateToDays(v.toDate());
        }
        if (id == QMetaType::QDateTime) {
            // An invalid date-time must become null here, because dateTimeToDays would return 0,
            // which is 30 Dec 1899.
            return v.toDateTime().isValid() ? QVariant(dateTimeToDays(v.toDateTime())) : QVariant();
        }
        if (id == QMetaType::QString) {
            const QString& s = stringRef(v);
            if (s.trimmed().isEmpty()) {
                return {};
            }
            double d = 0;
            if (!parseDateText(s, d)) {
                throw EDatabaseError(QStringLiteral("'%1' is not a valid date").arg(s));
            }
            return d;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) {
            throw EDatabaseError(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
        }
        return d;
    }
    }
    return {};
}

int compareValues(const QVariant& a, const QVariant& b, TFieldType type)
{
    const bool an = !a.isValid();
    const bool bn = !b.isValid();
    // Null sorts before every value, and two nulls are equal.
    if (an || bn) {
        return an == bn ? 0 : (an ? -1 : 1);
    }
    if (type == TFieldType::String) {
        // Compares by character code and not by language rules, so Z comes before a. Values held
        // as QString are compared in place, without copies.
        if (isText(a) && isText(b)) {
            return QString::compare(stringRef(a), stringRef(b), Qt::CaseSensitive);
        }
        return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
    }
    const double x = numberOf(a);
    const double y = numberOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace classlib::detail

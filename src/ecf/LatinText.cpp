/*
 * Rewrites a text character by character for a Latin-1 field. latinField() handles separators,
 * controls and surrogate pairs itself, copies the rest of Latin-1 as it is, and leaves other
 * characters to plainForm(). One character may become several, so the result can be longer than
 * the input.
 */
#include "LatinText.h"

#include <QStringList>

namespace ecf {

namespace {

QString plainForm(QChar c)
{
    switch (c.unicode()) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
        return QStringLiteral("-");
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
        return QStringLiteral("'");
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return QStringLiteral("\"");
    case 0x2026:
        return QStringLiteral("...");
    case 0x2022:
        return QStringLiteral("-");
    case 0x20AC:
        return QStringLiteral("EUR");
    default:
        break;
    }
    // A letter with a mark Latin-1 lacks: its base letter when that is Latin-1.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_KD);
    QString base;
    for (QChar d : decomposed) {
        // The decomposition splits U+0101 into "a" and a combining macron; dropping the mark
        // leaves "a".
        if (d.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        // One part outside Latin-1 gives up the whole character, so half a replacement is not
        // written.
        if (d.unicode() > 0xFF) {
            return QStringLiteral("?");
        }
        base += d;
    }
    return base.isEmpty() ? QStringLiteral("?") : base;
}

} // namespace

QString latinField(const QString& text, QString* replaced)
{
    QString out;
    out.reserve(text.size());
    QStringList seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        QString put;
        if (u == u'|') {
            put = QStringLiteral("/");
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            put = QStringLiteral(" ");
        } else if (u <= 0xFF) {
            out += c;
            continue;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            put = QStringLiteral("?");
            // Both halves are recorded and skipped together, so a pair gives one "?" and one entry
            // in the list.
            const QString pair = text.mid(i, 2);
            if (!seen.contains(pair)) {
                seen << pair;
            }
            ++i;
            out += put;
            continue;
        } else {
            put = plainForm(c);
        }
        out += put;
        // A control character would not be visible in a message, so it is listed by its code: a
        // line feed as "U+000A".
        const QString shown = (u < 0x20 || (u >= 0x7F && u < 0xA0))
                                  ? QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper()
                                  : QString(c);
        if (!seen.contains(shown)) {
            seen << shown;
        }
    }
    if (replaced) {
        *replaced = seen.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace ecf

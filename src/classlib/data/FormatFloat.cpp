/*
 * Formats a number by a pattern of #, 0, comma and point, using the separators of the
 * application's locale. FormatFloat splits the pattern into a NumberPattern, rounds the decimal
 * digits as text, fits them to the pattern's limits, and then adds grouping, sign, prefix and
 * suffix. Working on text keeps the rounding free of further binary arithmetic.
 */
#include "ClientDataSet.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace classlib {

const QLocale& appLocale()
{
    // Fixed rather than taken from the system, so numbers look and parse the same on every
    // machine: 1.234,5.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

namespace {

// What a pattern asks for. #,##0.00 gives group = true, minInt = 1 and both decimal counts 2; 0.0#
// gives minDecimals 1 and maxDecimals 2.
struct NumberPattern {
    QString prefix;
    QString suffix;
    bool group = false;
    int minInt = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
};

bool isPatternChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

NumberPattern parsePattern(const QString& pattern)
{
    NumberPattern p;
    int start = 0;
    // Text outside the first and last pattern characters becomes prefix and suffix; other
    // characters between them are skipped by the loop below.
    while (start < pattern.size() && !isPatternChar(pattern.at(start))) {
        ++start;
    }
    int end = pattern.size();
    while (end > start && !isPatternChar(pattern.at(end - 1))) {
        --end;
    }
    p.prefix = pattern.left(start);
    p.suffix = pattern.mid(end);
    bool afterPoint = false;
    for (int i = start; i < end; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            // A comma turns grouping on wherever it stands before the point; its position does not
            // set the group size, which is three.
            p.group = p.group || !afterPoint;
        } else if (c == QLatin1Char('0')) {
            if (afterPoint) {
                ++p.minDecimals;
                ++p.maxDecimals;
            } else {
                ++p.minInt;
            }
        } else if (c == QLatin1Char('#') && afterPoint) {
            ++p.maxDecimals;
        }
    }
    return p;
}

// Adds one unit to the last digit of a digit string, carrying to the left.
QString incrementDigits(QString digits)
{
    int i = digits.size() - 1;
    while (i >= 0) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
    }
    // All digits were nines, so the string grows by one: 999 becomes 1000.
    return QLatin1Char('1') + digits;
}

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    if (!std::isfinite(value)) {
        return QLocale::c().toString(value);
    }
    const NumberPattern p = parsePattern(pattern);
    // Round on the decimal text of the value, so 2.675 shows as the user reads it.
    const QString exact = QLocale::c().toString(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    QString intDigits = exact.section(QLatin1Char('.'), 0, 0);
    QString fracDigits = exact.section(QLatin1Char('.'), 1);
    if (fracDigits.size() > p.maxDecimals) {
        // The sign is already off, so a half rounds away from zero.
        const bool up = fracDigits.at(p.maxDecimals) >= QLatin1Char('5');
        fracDigits.truncate(p.maxDecimals);
        if (up) {
            const QString all = incrementDigits(intDigits + fracDigits);
            // Integer and decimal digits are joined so that a carry can cross the point. With two
            // decimals 9.996 becomes 999, then 1000, split again into 10 and 00.
            intDigits = all.left(all.size() - p.maxDecimals);
            fracDigits = all.right(p.maxDecimals);
        }
    }
    while (fracDigits.size() < p.minDecimals) {
        fracDigits.append(QLatin1Char('0'));
    }
    // Decimals beyond the required ones appear only when they are not trailing zeros.
    while (fracDigits.size() > p.minDecimals && fracDigits.endsWith(QLatin1Char('0'))) {
        fracDigits.chop(1);
    }
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0'))) {
        intDigits.remove(0, 1);
    }
    // Without a 0 before the point the lone zero goes: #.## shows 0.5 as ,5 and 0 as empty text.
    if (intDigits == QLatin1String("0") && p.minInt == 0) {
        intDigits.clear();
    }
    while (intDigits.size() < p.minInt) {
        intDigits.prepend(QLatin1Char('0'));
    }
    const auto nonZero = [](const QString& digits) {
        return std::any_of(digits.cbegin(), digits.cend(),
                           [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    };
    // Tested after rounding, so -0.004 with 0.00 shows as 0,00 and not with a minus.
    const bool isZero = !nonZero(intDigits) && !nonZero(fracDigits);

    QString intText;
    if (p.group) {
        const QString sep = appLocale().groupSeparator();
        for (int i = 0; i < intDigits.size(); ++i) {
            // A separator goes where the digits left are a multiple of three: 1234567 gets one
            // before index 1 and one before index 4.
            if (i > 0 && (intDigits.size() - i) % 3 == 0) {
                intText += sep;
            }
            intText += intDigits.at(i);
        }
    } else {
        intText = intDigits;
    }
    QString result = intText;
    if (!fracDigits.isEmpty()) {
        result += appLocale().decimalPoint() + fracDigits;
    }
    if (value < 0 && !isZero) {
        result.prepend(QLatin1Char('-'));
    }
    return p.prefix + result + p.suffix;
}

} // namespace classlib

#pragma once

#include "DataPacket.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace server {

// Conversions between the values that arrive in calls and packets and what the tables hold:
// texts as text, date-times and numbers as day counts / doubles (day 0 = 30 Dec 1899).
namespace values {
double daysOf(const QDate& date);
QDate dateOfDays(double days);
// A date: QDate, QDateTime, ISO text or a day count, of a day from year 1 to 9999; nullopt
// for anything else.
std::optional<double> dayCount(const QVariant& v);
// A date argument as the wire decodes {"$date": ...}: only QDate or QDateTime.
std::optional<double> dateArgument(const QVariant& v);
// A number argument (double, integer or numeric text without letters); nullopt otherwise.
std::optional<double> number(const QVariant& v);
bool isText(const QVariant& v);
// A text both databases keep exactly as sent: no NUL character (PostgreSQL cannot hold one)
// and well-formed UTF-16 (no lone surrogate, which has no UTF-8 form).
bool isStorable(const QString& text);
// The largest key accepted in a change set: every whole number up to it, and the next one
// drawn after it, is exact in a double.
constexpr double kMaxKey = 999999999999999.0;
// The largest key a client may choose rather than draw: above it only drawn numbers are
// accepted, so keys sent by clients can never use up the numbers the draws still hand out.
constexpr double kMaxClientKey = 999999999999.0;
// Every number stored or received is below this in magnitude: an amount of the tax return's
// numeric field (19 digits, 2 of them decimals).
constexpr double kMaxMagnitude = 1e17;
// A number a column or an argument may hold: finite and below kMaxMagnitude in magnitude.
bool isInRange(double v);
// Money is accepted only where a double still holds its cents exactly: below 10^13 in
// magnitude (up to 9.999.999.999.999,99). Beyond it the block M file and the reports would
// round the same stored number to different cents.
constexpr double kMaxAmount = 1e13;
// The one check of every amount the server takes (change sets, Part B balances and any other
// path): finite and below kMaxAmount in magnitude.
bool isAmount(double v);
// "10.000.000.000.000,00": the limit as refusals name it.
QString maxAmountText();
// Fields holding money: their names start with "VR" (VRLANCAMENT, VRCDCONTCTBL, ...).
bool isAmountField(const QString& name);
// A column value read back from the database in the kind of its field (null stays null).
QVariant fromColumn(const QVariant& stored, classlib::TFieldType type);
// Equal for a stored-versus-original comparison: null == null (and == "" for texts),
// numbers within 1e-9 (relative to their size), texts exactly.
bool sameValue(const QVariant& a, const QVariant& b, classlib::TFieldType type);
// 12 -> "12", 1.5 -> "1.5": how a refusal names a numbered row.
QString numberText(double v);
} // namespace values

} // namespace server

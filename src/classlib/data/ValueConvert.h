#pragma once

#include "DataPacket.h"

#include <QString>
#include <QVariant>

// Conversions between the record set's field kinds and Qt values; shared by the field,
// the record set and the formatting code of this library only.
namespace classlib::detail {

// Converts v to the value stored for a field of this kind (QString cut to size, double, or
// null). Raises EDatabaseError when a text is not a number or a date.
QVariant toKind(const TFieldDef& def, const QVariant& v);

bool parseNumberC(const QString& text, double& out);   // C locale, then the app's
bool parseNumberApp(const QString& text, double& out); // the app's locale, then C
bool parseDateText(const QString& text, double& days); // dd/MM/yyyy and friends
QString numberToCText(double v);                       // shortest, no exponent
QString daysToText(double days);                       // dd/MM/yyyy [HH:mm:ss]

// The double held by a Float or DateTime value (0 when null or not a number).
double numberOf(const QVariant& v);
// Orders two stored values of a kind: null first, texts by code point, numbers by value.
int compareValues(const QVariant& a, const QVariant& b, TFieldType type);

} // namespace classlib::detail

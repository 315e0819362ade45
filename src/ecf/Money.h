#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace ecf {

// Money in whole cents. Stored amounts are doubles; they become cents once, when read, and
// every sum after that is exact integer arithmetic.
using Cents = qint64;

namespace money {
// A stored amount rounded half away from zero to the cent; nullopt when it is not finite or
// beyond the cents a double holds exactly (not below 10^13).
std::optional<Cents> fromStored(double value);
// "1500,00", "-0,05": decimal comma, no thousands separator (the file's form).
QString fileText(Cents value);
// "1.500,00": as the screens show amounts (pt_BR separators).
QString displayText(Cents value);
} // namespace money

} // namespace ecf

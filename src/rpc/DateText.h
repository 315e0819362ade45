#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>

namespace rpc::datetext {

// The protocol's date spellings, written and read by hand: QDateTime's own text routines
// consult the time zone on every call, which dominated the cost of large packets.

// "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM:SS.zzz" when the time is not midnight.
void append(QByteArray& out, const QDate& d, const QTime& t = QTime(0, 0));

// A day count of the record set (whole days since 30 Dec 1899, time as the fraction), rounded
// to the millisecond. Raises RpcError(InvalidParams) for a count that is not finite.
void appendDayCount(QByteArray& out, double days);

// Accepts "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" and "YYYY-MM-DDTHH:MM:SS.zzz" of a real date;
// anything else raises RpcError(InvalidParams) naming the text.
void parse(const char* s, qsizetype n, QDate* date, QTime* time, bool* dateOnly);

// The day count of such a text.
double dayCountOf(const char* s, qsizetype n);

} // namespace rpc::datetext

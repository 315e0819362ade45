#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace ecf {

enum class PeriodKind { Annual, Quarterly };

// A period of computation of block M: the whole year (A00) or a quarter (T01..T04).
struct Period {
    QString id; // PER_APUR
    QDate from; // DT_INI
    QDate to;   // DT_FIN
    bool contains(const QDate& d) const { return d >= from && d <= to; }
};

// The periods of a year, in order.
QVector<Period> periodsOf(int year, PeriodKind kind);

} // namespace ecf

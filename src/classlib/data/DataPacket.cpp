/*
 * Turns stored row blocks into plain rows in field order the first time they are read, and
 * converts dates to and from day counts. setStoredRows leaves the work pending; inFieldOrder,
 * which rows() and mutableRows() call, does it once, and rowBlocks hands out the blocks themselves
 * when their columns need no remapping. The members involved are mutable, so even a const read can
 * change the packet's internal state.
 */
#include "DataPacket.h"

#include <cmath>

namespace classlib {

namespace {

const QDate& dayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

int indexOfField(const TFieldDefs& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

constexpr qint64 msPerDay = 86400000;

} // namespace

TDataPacket::TDataPacket(TFieldDefs fields, QVector<TRow> rows) : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

void TDataPacket::setStoredRows(BlockVector<TRow> rows, QVector<int> column)
{
    m_rows.clear();
    m_blocks = std::move(rows);
    m_column = std::move(column);
    m_pending = true;
}

BlockVector<TRow> TDataPacket::rowBlocks() const
{
    // Blocks without a column map are in field order already, read or not; otherwise rows() first
    // builds the list to copy from.
    const bool shareable = m_column.isEmpty() && !m_blocks.isEmpty();
    return shareable ? m_blocks : BlockVector<TRow>::fromVector(rows());
}

void TDataPacket::inFieldOrder() const
{
    if (!m_pending) {
        return;
    }
    m_pending = false;
    // The blocks stay here so that rowBlocks can go on sharing them; the remapped path below must
    // drop them, as they are not in field order.
    if (m_column.isEmpty()) {
        m_rows = m_blocks.toVector();
        return;
    }
    static const QVariant null;
    QVector<TRow> out;
    out.reserve(m_blocks.size());
    for (int r = 0; r < m_blocks.size(); ++r) {
        const TRow& stored = m_blocks.at(r);
        TRow row(m_column.size());
        for (int i = 0; i < m_column.size(); ++i) {
            const int c = m_column.at(i);
            // A stored row too short for its layout yields null in the absent columns.
            row[i] = c < stored.size() ? stored.at(c) : null;
        }
        out.append(std::move(row));
    }
    m_rows = std::move(out);
    m_blocks.clear();
    m_column.clear();
}

int TDataPacket::fieldIndex(const QString& name) const
{
    return indexOfField(m_fields, name);
}

int TDelta::fieldIndex(const QString& name) const
{
    return indexOfField(m_fields, name);
}

double dateToDays(const QDate& d)
{
    if (!d.isValid()) {
        return 0.0;
    }
    return static_cast<double>(dayZero().daysTo(d));
}

double dateTimeToDays(const QDateTime& dt)
{
    if (!dt.isValid()) {
        return 0.0;
    }
    const double days = dateToDays(dt.date());
    return days + static_cast<double>(dt.time().msecsSinceStartOfDay()) / static_cast<double>(msPerDay);
}

QDate daysToDate(double days)
{
    return dayZero().addDays(static_cast<qint64>(std::floor(days)));
}

QDateTime daysToDateTime(double days)
{
    // floor keeps the fraction from going negative before day zero: -0.25 gives day -1 and 0.75,
    // so 29 Dec 1899 18:00.
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * static_cast<double>(msPerDay));
    QDate date = dayZero().addDays(static_cast<qint64>(whole));
    if (ms >= msPerDay) { // rounding reached midnight
        date = date.addDays(1);
        ms -= msPerDay;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace classlib

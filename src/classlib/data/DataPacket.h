#pragma once

#include "BlockVector.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace classlib {

// Field kinds of the client record set.
enum class TFieldType { String, DateTime, Float };

struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::String;
    int size = 0; // characters, for String only
    bool operator==(const TFieldDef&) const = default;
};

using TFieldDefs = QVector<TFieldDef>;

// One row of values, in field order. A null value is an invalid QVariant.
// String -> QString, DateTime -> double (day count, day 0 = 30 Dec 1899), Float -> double.
using TRow = QVector<QVariant>;

struct RowFeed;

// Where a packet read from a record set came from: that set's row history at the moment of
// the read, so a set that copied the same source before can take only what changed since.
struct TPacketOrigin {
    std::shared_ptr<const RowFeed> feed;
    quint64 lineage = 0;
    quint64 version = 0;
    QStringList orderFields; // the rows are sorted by these fields (empty: no known order)
};

// A whole set of rows with their field list: what `Data` reads and writes.
// Cheap to copy: fields and rows are shared until one side writes (copy on write).
class TDataPacket {
public:
    TDataPacket() = default;
    TDataPacket(TFieldDefs fields, QVector<TRow> rows = {});

    const TFieldDefs& fields() const { return m_fields; }
    const QVector<TRow>& rows() const
    {
        inFieldOrder();
        return m_rows;
    }
    QVector<TRow>& mutableRows()
    {
        inFieldOrder();
        m_origin.reset(); // rows written here no longer are the source's
        m_blocks.clear();
        return m_rows;
    }
    // The rows in field order as blocks, shared with the record set they came from when they
    // came from one.
    BlockVector<TRow> rowBlocks() const;
    int fieldIndex(const QString& name) const; // -1 when absent (case-insensitive)
    bool isEmpty() const { return m_pending ? m_blocks.isEmpty() : m_rows.isEmpty(); }
    bool operator==(const TDataPacket& other) const { return m_fields == other.m_fields && rows() == other.rows(); }

    // Set by TClientDataSet::Data.
    const std::shared_ptr<const TPacketOrigin>& origin() const { return m_origin; }
    void setOrigin(std::shared_ptr<const TPacketOrigin> origin) { m_origin = std::move(origin); }
    // Rows as a record set stores them, their values in other columns when `column` is not
    // empty (column[i] holds field i): read into a list only when someone reads them, so a
    // copy that shares or replays them never pays for it.
    void setStoredRows(BlockVector<TRow> rows, QVector<int> column);

private:
    void inFieldOrder() const;

    TFieldDefs m_fields;
    mutable QVector<TRow> m_rows;
    // The stored rows, while pending or (with no column map) also after: then they are the
    // rows in field order and can be shared.
    mutable BlockVector<TRow> m_blocks;
    mutable QVector<int> m_column;  // layout of m_blocks while pending
    mutable bool m_pending = false; // m_rows not read from m_blocks yet
    std::shared_ptr<const TPacketOrigin> m_origin;
};

// A change set: only the rows inserted, modified or deleted since the log was merged,
// each with its original values (whole rows).
struct TDeltaRow {
    enum class Op { Insert, Update, Delete };
    Op op = Op::Insert;
    TRow oldValues; // Update, Delete
    TRow newValues; // Insert, Update
    bool operator==(const TDeltaRow&) const = default;
};

class TDelta {
public:
    TDelta() = default;
    TDelta(TFieldDefs fields, QVector<TDeltaRow> rows = {}) : m_fields(std::move(fields)), m_rows(std::move(rows)) {}
    const TFieldDefs& fields() const { return m_fields; }
    const QVector<TDeltaRow>& rows() const { return m_rows; }
    QVector<TDeltaRow>& mutableRows() { return m_rows; }
    int fieldIndex(const QString& name) const;
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool operator==(const TDelta&) const = default;

private:
    TFieldDefs m_fields;
    QVector<TDeltaRow> m_rows;
};

// Date-time as the class library counts it: days since 30 Dec 1899, time as the fraction.
double dateToDays(const QDate& d);
double dateTimeToDays(const QDateTime& dt);
QDate daysToDate(double days); // whole-day part
QDateTime daysToDateTime(double days);

} // namespace classlib

Q_DECLARE_METATYPE(classlib::TDataPacket)
Q_DECLARE_METATYPE(classlib::TDelta)

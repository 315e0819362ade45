#pragma once

#include "ClientDataSet.h"

#include <QHash>

// Private state of TClientDataSet, shared by its implementation files only.
namespace classlib {

struct LogEntry {
    TDeltaRow::Op op = TDeltaRow::Op::Insert;
    TRow oldValues;
    TRow newValues;
    quint64 seq = 0;
};

// One change as it happened, so CancelUpdates can undo them newest first.
struct JournalEntry {
    TDeltaRow::Op op = TDeltaRow::Op::Insert;
    quint64 id = 0;
    TRow oldValues;
    int position = 0; // where the row stood before the change
};

struct TClientDataSet::Impl {
    TFieldDefs defs;
    // Rows stored in index order; Data() shares this vector, so it is only written through
    // the helpers below (copy on write).
    QVector<TRow> rows;
    QVector<quint64> ids; // one per row, the row's identity for the change log
    // Column of each field in the stored rows (and the edit buffer and the change log).
    // Empty: field order. A packet with the same fields in another order is kept as it came
    // (shared, no per-row copy), so the mirror copies stay cheap.
    QVector<int> col;
    int colOf(int field) const { return col.isEmpty() ? field : col.at(field); }
    TRow inFieldOrder(const TRow& stored) const; // as a packet of our layout carries it
    quint64 nextId = 1;

    // Filter ("FIELD = number").
    QString filterField;
    double filterValue = 0;
    bool filterActive = false; // filtered, with a condition, on an open set
    int filterIndex = -1;
    QVector<int> visible;      // physical rows within the filter, when filterActive

    // Index.
    QVector<int> indexFields;

    // Cursor among the visible rows (the pending inserted row counts as one).
    int cur = -1;
    int insertSlot = -1;   // visible position of the row being inserted, -1 when none
    int insertPhys = -1;   // where it goes when no index decides
    int formerCur = -1;    // cursor before the insert
    TRow buf;              // edit buffer (Edit and Insert)
    int peek = -1;         // visible row read by withVisibleRow, -1 when none

    // Change log.
    QHash<quint64, LogEntry> log;
    QVector<JournalEntry> journal;
    quint64 seq = 0;
    void clearLog() {
        log.clear();
        journal.clear();
    }
    // No rows, no column map, no change log.
    void clearRows() {
        rows.clear();
        col.clear();
        ids.clear();
        clearLog();
    }

    int baseCount() const { return filterActive ? visible.size() : rows.size(); }
    int basePhys(int i) const { return filterActive ? visible.at(i) : i; }
    int viewCount() const { return baseCount() + (insertSlot >= 0 ? 1 : 0); }
    // Physical row of a visible position; -1 for the pending inserted row.
    int viewPhys(int v) const {
        if (insertSlot < 0) {
            return basePhys(v);
        }
        if (v == insertSlot) {
            return -1;
        }
        return basePhys(v < insertSlot ? v : v - 1);
    }

    int compareRows(const TRow& a, const TRow& b) const;
    bool matchesFilter(const TRow& row) const;
    void recomputeVisible();
    // Keep the visible list in step with one row taken out or put in, without reading rows.
    void visibleRowRemoved(int phys);
    void visibleRowInserted(int phys);
    int visibleOfPhys(int phys) const;   // -1 when filtered out
    int nearestVisible(int phys) const;  // first visible at or after phys, else the last one
    int upperBound(const TRow& row) const;
    void sortRows();                     // stable, keeps ids with their rows
    int physOfId(quint64 id) const;
};

} // namespace classlib

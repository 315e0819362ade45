#pragma once

#include <optional>

#include "ClientDataSet.h"

#include <QHash>
#include <deque>

// Private state of TClientDataSet, shared by its implementation files only.
namespace classlib {

const QVariant& cellOf(const TRow& row, int i);    // null past the row's end
QStringList splitFieldNames(const QString& names); // "A; B;C" -> A, B, C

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

// One change to the rows with where it happened: stored positions before (Update, Delete)
// and after (Insert, Update).
struct FedChange {
    TRowChange change;
    quint64 id = 0;
    int from = -1;
    int to = -1;
};

// The history of a set's rows since they were last replaced as a whole. A copy made from the
// set, and an index on it, catch up by replaying what changed instead of reading every row.
struct RowFeed {
    static constexpr size_t kKept = 256;
    quint64 lineage = 0;           // new each time the rows are replaced as a whole
    quint64 version = 0;           // changes within the lineage
    std::deque<FedChange> changes; // the newest ones; changes.back() made `version`

    // Whether every change after `from` of that lineage is still kept.
    bool reaches(quint64 ofLineage, quint64 from) const
    {
        return ofLineage == lineage && from <= version && version - from <= changes.size();
    }
    const FedChange& after(quint64 v) const { return changes.at(changes.size() - (version - v)); } // change v + 1
};

// The source a set copied last (SetData of a packet from another set) and how far it came.
struct CopyState {
    std::shared_ptr<const RowFeed> feed;
    quint64 lineage = 0;
    quint64 version = 0;
    quint64 ownLineage = 0; // our rows as that copy left them
    quint64 ownVersion = 0;
    bool replayable = false; // rows kept as they came and in the source's order
};

// One value searched by Locate, as the field's kind compares it.
struct LocateKey {
    int field = -1;
    TFieldType type = TFieldType::String;
    bool null = false;
    QString text;
    double number = 0;
};

// An index for one Locate key list: rows by their key, kept current through the row feed.
struct LocateIndex {
    QVector<int> fields;
    int uses = 0; // searches within the lineage; built on the second
    quint64 lineage = 0;
    quint64 version = 0;
    bool built = false;
    QHash<QString, QVector<quint64>> rowsOfKey;
    QHash<quint64, std::pair<QString, TRow>> keyOfRow; // row in field order
};

struct TClientDataSet::Impl {
    TFieldDefs defs;
    // Rows stored in index order, in blocks: Data() shares them (copy on write), and one row
    // put in or taken out costs a block, not the whole set.
    BlockVector<TRow> rows;
    BlockVector<quint64> ids; // one per row, the row's identity for the change log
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
    std::optional<QString> filterText; // FIELD = 'text'
    bool filterActive = false;         // filtered, with a condition, on an open set
    int filterIndex = -1;
    QVector<int> visible; // physical rows within the filter, when filterActive

    // Index.
    QVector<int> indexFields;

    // Cursor among the visible rows (the pending inserted row counts as one).
    int cur = -1;
    int insertSlot = -1; // visible position of the row being inserted, -1 when none
    int insertPhys = -1; // where it goes when no index decides
    int formerCur = -1;  // cursor before the insert
    TRow buf;            // edit buffer (Edit and Insert)
    int peek = -1;       // visible row read by withVisibleRow, -1 when none

    // Row history, the last copy's source, Locate indexes.
    std::shared_ptr<RowFeed> feed = std::make_shared<RowFeed>();
    CopyState copy;
    QVector<int> orderFields; // fields the stored rows are known to be sorted by
    std::vector<LocateIndex> indexes;
    void resetFeed(); // the rows were replaced as a whole
    // Locate through an index on the key list (keys in the list's order): the stored position
    // of the first visible match, -1 for none. False when no index serves this search (yet).
    bool indexedFind(const std::vector<LocateKey>& keys, Qt::CaseSensitivity cs, int* phys);
    void feedChange(TDeltaRow::Op op, quint64 id, int from, int to, const TRow& oldStored, const TRow& newStored);

    // Change log.
    QHash<quint64, LogEntry> log;
    QVector<JournalEntry> journal;
    quint64 seq = 0;
    void clearLog()
    {
        log.clear();
        journal.clear();
    }
    // No rows, no column map, no change log, no copy to catch up.
    void clearRows()
    {
        rows.clear();
        col.clear();
        ids.clear();
        clearLog();
        resetFeed();
        copy = CopyState{};
        orderFields = indexFields;
    }

    int baseCount() const { return filterActive ? visible.size() : rows.size(); }
    int basePhys(int i) const { return filterActive ? visible.at(i) : i; }
    int viewCount() const { return baseCount() + (insertSlot >= 0 ? 1 : 0); }
    // Physical row of a visible position; -1 for the pending inserted row.
    int viewPhys(int v) const
    {
        if (insertSlot < 0) {
            return basePhys(v);
        }
        if (v == insertSlot) {
            return -1;
        }
        return basePhys(v < insertSlot ? v : v - 1);
    }

    int compareRows(const TRow& a, const TRow& b) const;
    // Orders a row in field order against a stored one by the known order fields.
    int compareToStored(const TRow& fieldOrder, const TRow& stored) const;
    bool matchesFilter(const TRow& row) const;
    bool matchesFilterValue(const QVariant& v) const;
    void recomputeVisible();
    // Keep the visible list in step with one row taken out or put in, without reading rows.
    void visibleRowRemoved(int phys);
    void visibleRowInserted(int phys);
    int visibleOfPhys(int phys) const;  // -1 when filtered out
    int nearestVisible(int phys) const; // first visible at or after phys, else the last one
    int upperBound(const TRow& row) const;
    void sortRows(); // stable, keeps ids with their rows
    int physOfId(quint64 id) const;
    int physOfRow(quint64 id, const TRow& fieldOrder) const; // by the known order, else a scan
};

} // namespace classlib

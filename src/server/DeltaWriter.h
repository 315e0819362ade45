#pragma once

#include "DataPacket.h"
#include "Layouts.h"

#include <QHash>
#include <functional>
#include <optional>

namespace server {

class Database;

// Applies a record set's change set to its table, by key, inside the caller's transaction.
// Every original value in the change set must match the stored row; otherwise, or for an
// unknown field, a wrong kind, an oversized text or an insert of an existing key, it raises
// rpc::RpcError(ServerRefusal) and the caller's rollback leaves nothing written.
// A row whose target state is already stored (an insert whose row is there with the same
// values, an update whose new values are there, a delete of a row that is gone) is skipped:
// a client resends a change whose commit it never heard of, and that must not block it.
class DeltaWriter {
public:
    // A row as it will be stored: field name -> value, for the fields the change set carries.
    using RowValues = QHash<QString, QVariant>;

    DeltaWriter(Database& db, const TableLayout& layout);

    // Called before an insert or update is written, with the new values (e.g. parent checks).
    std::function<void(const RowValues&)> checkRow;
    // Called before a row is deleted, with its key (removes what hangs on it).
    std::function<void(double key)> beforeDelete;
    // Called once an insert or update is stored (also when it was stored already), with its key
    // (keeps what is derived from the row in the same transaction).
    std::function<void(double key)> afterWrite;

    void apply(const classlib::TDelta& delta);
    // For checkRow: the stored value of a column of the row being updated, as the optimistic
    // check read it; invalid for an insert.
    QVariant storedValue(const QString& column) const;

private:
    struct Mapping;
    void validateFields(const classlib::TDelta& delta);
    // newValues: values to be written (a text the databases cannot keep is refused); original
    // values are only compared, so such a text simply matches no stored row.
    classlib::TRow normalized(const classlib::TRow& row, int rowNumber, bool newValues) const;
    double keyOf(const classlib::TRow& row) const;
    // The stored row, every column in the table's order (m_names), locked for the transaction;
    // nullopt when the key is not stored.
    std::optional<QVariantList> storedRow(double key);
    // A stored row (or a row of nulls) with the change set's values in their columns.
    QVariantList withChanges(QVariantList stored, const classlib::TRow& row) const;
    // The row's change to the audit's journal, when one is kept.
    void report(const QVariantList* before, const QVariantList* after);
    bool sameRow(const QVariantList& stored, const classlib::TRow& row) const;
    void insertRow(const classlib::TRow& row);
    void raiseSequence(double key);
    double lastDrawn();
    void updateRow(const classlib::TRow& oldRow, const classlib::TRow& newRow);
    void deleteRow(const classlib::TRow& oldRow);
    void written(const classlib::TRow& row);
    RowValues asValues(const classlib::TRow& row) const;
    [[noreturn]] void conflict(double key) const;

    Database& m_db;
    const TableLayout& m_layout;
    QVector<int> m_columns;                  // delta field -> layout column
    int m_keyField = -1;                     // delta field holding the key
    QString m_signature;                     // the change set's columns, naming its statements' texts
    QStringList m_names;                     // the table's columns
    QVector<int> m_stored;                   // delta field -> column of m_names
    const QVariantList* m_current = nullptr; // the stored row being updated
};

} // namespace server

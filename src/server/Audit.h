#pragma once

#include "RemoteMethods.h"
#include "Users.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace server {

class Database;
struct EcdImportResult;

// What the writers of a call change, row by row, as they write it: the audit's before and
// after of each row without reading the row again. An AuditScope sets one on the Database for
// its lifetime; a writer that finds one reports every row it writes (Database::journal).
class AuditJournal {
public:
    // A row of `table` (in the order of Database::columns, whose list `names` is) changes from
    // `before` (null: it was not stored) to `after` (null: deleted). The first report of a row
    // keeps its before, the last its after.
    void changed(const QString& table, const QStringList& names, const QVariantList* before, const QVariantList* after);

    struct Entry {
        QString table;
        QString identity;
        QStringList names;
        bool had = false;
        bool has = false;
        QVariantList before;
        QVariantList after;
    };
    const QList<Entry>& entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index; // table and identity -> entry
};

// The audit trail (table AUDITORIA): one row per stored row a call inserted, changed or
// removed (and one per standard-table import), with time, user, address, method, table, key,
// company and the row's values before and after as JSON objects.
//
// A call is audited inside its transaction: the writers of change sets, Part B and the draws
// report each row they write to the scope's journal, with the row as they read it before;
// what a deletion takes along, and the few methods that write by statement, are read before
// and after the call ran. A refused call (rolled back) leaves no audit row either.
class AuditScope {
public:
    // Keeps the journal on the connection and reads the "before" side of the rows the
    // method's audit rule still probes; call inside the call's transaction, before the method runs.
    AuditScope(Database& db, const RemoteMethod& method, const QVariantList& args);
    ~AuditScope();
    // Reads the "after" side and writes one audit row per difference.
    void record(const UserAccess& user);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct AuditFilter {
    QString company;
    QString since; // YYYY-MM-DD, inclusive
    QString key;
};

class Audit {
public:
    // Audit rows for stored adjustments, lines and entries that have none (rows written before
    // the trail existed, or the demo content), as inserts by `method`.
    static int recordUnaudited(Database& db, const QString& method);
    // The one audit row of an ECD import (table ESCRITURACAO): file name, period, counts.
    static void recordEcdImport(Database& db, const UserAccess& user, const QString& method,
                                const EcdImportResult& result, const QString& fileName);
    // One text line per audit row (tab-separated, oldest first), after a header line.
    static QStringList print(Database& db, const AuditFilter& filter);
    // Every stored adjustment's last audit row holds its stored values.
    static void check(Database& db, QStringList& out);

    // The row as its audit JSON (column name -> value; numbers as numbers).
    static QJsonObject rowObject(const QSqlRecord& record);
    // The same row's audit text, as QJsonDocument writes it compactly, from column names (as
    // kept) and values, without building the object.
    static QString rowJson(const QStringList& names, const QVariantList& values);
    static QString now();
    // Schema statements of the trail (schema version 3, with Users::schema()).
    static QStringList schema(bool postgres);
    // Schema version 7: what each audit row writes besides the row itself, cut down.
    static QStringList fewerPages(bool postgres);
};

} // namespace server

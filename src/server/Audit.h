#pragma once

#include "RemoteMethods.h"
#include "Users.h"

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

// The audit trail (table AUDITORIA): one row per stored row a call inserted, changed or
// removed (and one per standard-table import), with time, user, address, method, table, key,
// company and the row's values before and after as JSON objects.
//
// A call is audited by looking at the rows it may touch before and after it ran, inside its
// transaction: whatever the method wrote is recorded, and a refused call (rolled back) leaves
// no audit row either.
class AuditScope {
public:
    // Reads the "before" side of the rows the method's audit rule names; call inside the
    // call's transaction, before the method runs.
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
    // Schema statements of the trail and the users (schema version 2).
    static QStringList schema(bool postgres);
};

} // namespace server

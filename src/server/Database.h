#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace server {

class AuditJournal;

// Where the server keeps its data: a SQLite file path, or a URL
// "postgresql://user@host:port/dbname" (optionally "?host=/socket/dir").
struct DatabaseSettings {
    QString database;
    bool synchronousFull = true; // SQLite: an accepted call survives a machine crash
};

// One database connection, owned by one thread. Every statement is prepared and takes its
// values as bound parameters; failures raise classlib::Exception with the driver's text, but a
// full disk raises rpc::RpcError(ServerRefusal) "O disco do servidor está cheio: nada foi
// gravado." (logged once on standard error until a write succeeds again).
class Database {
public:
    explicit Database(const DatabaseSettings& settings);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isPostgres() const { return m_postgres; }
    QSqlDatabase& handle() { return m_db; }

    // Prepares sql (cached per text) and runs it with the values bound by position.
    QSqlQuery& run(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Statements without parameters (schema, pragmas).
    void execDirect(const QString& sql);

    // The columns of a table in their stored order, upper case as the audit trail names them;
    // read once per connection.
    const QStringList& columns(const QString& table);
    // "SELECT <every column> FROM table WHERE key = ?", locked for writing (forUpdate), built
    // once per connection.
    const QString& rowByKey(const QString& table, const QString& key);
    // A statement text the caller builds once per connection under a name of its own: empty the
    // first time, for the caller to fill.
    QString& statementText(const QString& name);

    // The journal of the audit scope running on this connection, or null: the writers report
    // each row they change to it (AuditJournal).
    AuditJournal* journal() const { return m_journal; }
    void setJournal(AuditJournal* journal) { m_journal = journal; }

    // " FOR UPDATE" on PostgreSQL (rows read to be compared and rewritten), empty on SQLite,
    // where BEGIN IMMEDIATE already holds the write lock.
    QString forUpdate() const;
    // Serializes the writers of a table until the transaction ends, readers carrying on.
    // PostgreSQL only: on SQLite BEGIN IMMEDIATE already admits one writer at a time.
    void lockForWriting(const QString& table);

    // Transactions nest: an inner begin/commit only counts, so a call's checks and audit run
    // in the transaction of the method itself. A rollback at any depth undoes the whole one.
    // A read transaction reads one snapshot on both databases (PostgreSQL: repeatable read).
    void begin(bool write);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_postgres = false;
    bool m_inTransaction = false;
    bool m_writing = false;
    int m_depth = 0;
    AuditJournal* m_journal = nullptr;
    struct Cache;
    Cache* m_cache = nullptr;
};

// Runs one call as one transaction: commits on commit(), rolls back when left early.
class Transaction {
public:
    Transaction(Database& db, bool write) : m_db(db) { m_db.begin(write); }
    ~Transaction()
    {
        if (!m_committed && m_db.inTransaction()) {
            m_db.rollback();
        }
    }
    void commit()
    {
        m_db.commit();
        m_committed = true;
    }

private:
    Database& m_db;
    bool m_committed = false;
};

} // namespace server

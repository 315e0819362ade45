/*
 * Runs SQL for one connection on SQLite or PostgreSQL and hides where the two differ: opening,
 * locking and starting transactions. run() keeps each prepared statement under its text, and
 * columns() and statementText() keep what is built from the schema until execDirect() sees the
 * schema change. Transactions are counted by depth, with the real BEGIN and COMMIT at the
 * outermost level, while a rollback ends everything at once. Driver errors go through fail(),
 * which picks the exception and logs a full disk once.
 */
#include "Database.h"

#include "Exceptions.h"
#include "RpcError.h"
#include "StorageUrl.h"

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace server {

// Prepared statements by SQL text, column names by table, and statement texts by the name their
// caller chose.
struct Database::Cache {
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
    QHash<QString, QStringList> columns;
    QHash<QString, QString> texts;
};

namespace {
// Qt registers connections by name for the whole process, so each Database takes a number of its
// own.
QAtomicInt g_connectionSerial;

// The register holds the users' password hashes: a new file is readable by its owner only.
// SQLite gives its WAL and shared-memory files the mode of the database file.
void createPrivately(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:"))) {
        return;
    }
    // O_EXCL leaves an existing file and its mode alone. A failure here is passed over: opening
    // the database reports it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
}

// Set while writes fail for a full disk, so the administrator reads it once per episode.
std::atomic<bool> g_diskFull{false};

// SQLite's SQLITE_FULL (13, or an extended code of it), PostgreSQL's disk_full class 53100.
bool isDiskFull(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    bool number = false;
    const int n = code.toInt(&number);
    // Masking drops the extended part: 269 (13 + 256) gives 13 again.
    return (number && (n & 0xFF) == 13) || code == QLatin1String("53100")
           || error.databaseText().contains(QLatin1String("database or disk is full"));
}

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    if (isDiskFull(error)) {
        // exchange() returns the earlier value, so of several threads meeting the full disk only
        // the first logs it.
        if (!g_diskFull.exchange(true)) {
            std::fprintf(stderr,
                         "lalur-server: o disco do banco de dados está cheio (%s: %s); as gravações são recusadas "
                         "até haver espaço.\n",
                         qPrintable(what), qPrintable(error.text()));
            std::fflush(stderr);
        }
        throw rpc::RpcError(rpc::ServerRefusal, QStringLiteral("O disco do servidor está cheio: nada foi gravado."));
    }
    throw classlib::Exception(QStringLiteral("Erro no banco de dados (%1): %2").arg(what, error.text()));
}
} // namespace

Database::Database(const DatabaseSettings& settings) : m_cache(new Cache)
{
    m_name = QStringLiteral("lalur-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1));
    m_postgres = storage::isPostgresUrl(settings.database);
    m_db = storage::addDatabase(settings.database, m_name);
    if (!m_postgres) {
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        // Must come before open(), which would otherwise create the file with SQLite's default
        // mode.
        createPrivately(settings.database);
    }
    if (!m_db.open()) {
        const QString text = m_db.lastError().text();
        // Qt wants no QSqlDatabase object left on a connection being removed, so m_db lets go
        // first; the error text was copied before that.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw classlib::Exception(QStringLiteral("Não foi possível abrir o banco de dados %1: %2")
                                      .arg(storage::shownDatabase(settings.database), text));
    }
    if (!m_postgres) {
        execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
        execDirect(settings.synchronousFull ? QStringLiteral("PRAGMA synchronous=FULL")
                                            : QStringLiteral("PRAGMA synchronous=NORMAL"));
        // SQLite holds this setting per connection and ignores the statement inside a transaction,
        // so it is set here, right after opening.
        execDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        execDirect(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

Database::~Database()
{
    if (m_inTransaction) {
        try {
            rollback();
        } catch (...) {
        }
    }
    // The prepared queries go before the connection closes, and m_db lets go of it before its name
    // is removed.
    delete m_cache;
    m_cache = nullptr;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// The returned query is the cached one: running the same text again ends its result, so read what
// you need first. The values must match the placeholders in number and order.
QSqlQuery& Database::run(const QString& sql, const QVariantList& values)
{
    auto& slot = m_cache->queries[sql];
    if (!slot) {
        auto q = std::make_shared<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            const QSqlError error = q->lastError();
            // Takes the empty slot out again: commit() and rollback() call finish() on every
            // cached query without testing for null.
            m_cache->queries.remove(sql);
            fail(sql.left(60), error);
        }
        slot = q;
    }
    QSqlQuery& q = *slot;
    q.finish();
    for (int i = 0; i < values.size(); ++i) {
        q.bindValue(i, values.at(i));
    }
    if (!q.exec()) {
        fail(sql.left(60), q.lastError());
    }
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery& q = run(sql, values);
    QVariant v;
    if (q.next()) {
        v = q.value(0);
    }
    // Ends the SELECT so the cached statement holds no read open; the value was copied out before.
    q.finish();
    return v;
}

void Database::execDirect(const QString& sql)
{
    // A changed schema: the columns and texts built from it are built again.
    for (const char* change : {"CREATE", "DROP", "ALTER"}) {
        // Looks at the start of the text, so a schema statement must begin with its verb for the
        // caches to be dropped.
        if (sql.startsWith(QLatin1String(change), Qt::CaseInsensitive)) {
            m_cache->columns.clear();
            m_cache->texts.clear();
        }
    }
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        fail(sql.left(60), q.lastError());
    }
}

// The reference points into the cache, and reading another table or changing the schema can
// invalidate it; copy the list to keep it.
const QStringList& Database::columns(const QString& table)
{
    auto it = m_cache->columns.find(table);
    if (it == m_cache->columns.end()) {
        // PostgreSQL keeps unquoted names in lower case.
        const QSqlRecord record = m_db.record(m_postgres ? table.toLower() : table);
        QStringList names;
        for (int i = 0; i < record.count(); ++i) {
            names << record.fieldName(i).toUpper();
        }
        if (names.isEmpty()) {
            throw classlib::Exception(QStringLiteral("Erro no banco de dados: a tabela %1 não existe.").arg(table));
        }
        it = m_cache->columns.insert(table, names);
    }
    return *it;
}

const QString& Database::rowByKey(const QString& table, const QString& key)
{
    // The line breaks keep the parts of the name apart, so table AB with key C does not share a
    // text with table A and key BC.
    QString& text = statementText(QStringLiteral("row\n") + table + QLatin1Char('\n') + key);
    if (text.isEmpty()) {
        text = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                   .arg(columns(table).join(QStringLiteral(", ")), table, key, forUpdate());
    }
    return text;
}

QString& Database::statementText(const QString& name)
{
    return m_cache->texts[name];
}

QString Database::forUpdate() const
{
    return m_postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

// EXCLUSIVE mode lets plain SELECTs through but blocks writers and FOR UPDATE reads. PostgreSQL
// accepts LOCK TABLE only inside a transaction.
void Database::lockForWriting(const QString& table)
{
    if (m_postgres) {
        execDirect(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table));
    }
}

void Database::begin(bool write)
{
    // The outermost begin() decides between read and write; the flag of an inner one has no
    // effect.
    if (m_depth++ > 0) {
        return;
    }
    if (m_postgres) {
        // A read sees one snapshot for all its statements (a register, a load's two packets),
        // as SQLite's read transaction does; a write keeps read committed with its row locks.
        execDirect(write ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    } else {
        // Prepared once: SQLite takes transaction statements as prepared ones, PostgreSQL not.
        run(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    m_inTransaction = true;
    m_writing = write;
}

void Database::commit()
{
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    m_depth = 0;
    // On SQLite a SELECT left open would keep its read going past the COMMIT.
    for (auto& q : m_cache->queries) {
        q->finish();
    }
    if (m_postgres) {
        execDirect(QStringLiteral("COMMIT"));
    } else {
        run(QStringLiteral("COMMIT")).finish();
    }
    // Reached only when COMMIT succeeded: if it throws, the flag stays set and Transaction's
    // destructor rolls back.
    m_inTransaction = false;
    if (m_writing) {
        g_diskFull = false; // space again: a later full disk is logged again
    }
}

void Database::rollback()
{
    // Cleared first, so an outer Transaction sees that nothing is open and does not roll back
    // again.
    m_inTransaction = false;
    m_depth = 0;
    for (auto& q : m_cache->queries) {
        q->finish();
    }
    QSqlQuery q(m_db);
    // The result is ignored and nothing is thrown, as rollback also runs from destructors.
    q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace server

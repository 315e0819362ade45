/*
 * Gathers the rows of one table and hands them to the database's own C library over the connection
 * Qt already holds, so they join the transaction open there. add() splits by database: on SQLite
 * each row is inserted at once, on PostgreSQL rows pile up as COPY text and go out when a chunk is
 * full or flush() is called. Each buffered row keeps its values and source line, because
 * PostgreSQL reports a repeated key only once the whole chunk is sent.
 */
#include "BatchInsert.h"

#include "Database.h"
#include "EcdError.h"
#include "Exceptions.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace server {

namespace {

[[noreturn]] void failed(const QString& table, const QString& text)
{
    throw classlib::Exception(QStringLiteral("Erro no banco de dados (INSERT INTO %1): %2").arg(table, text));
}

// A value in COPY's text format: \N for null, backslash, tab and line ends escaped.
void appendCopyValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    if (v.metaType().id() != QMetaType::QString) {
        // Seventeen significant digits bring a double back unchanged: 0.1 is sent as
        // 0.10000000000000001.
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    }
    const QByteArray text = v.toString().toUtf8();
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all above 127
    // and cannot match an escaped one.
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

BatchInsert::BatchInsert(Database& db, const QString& table, const QStringList& columns)
    : m_db(db), m_table(table), m_columns(columns)
{
}

// Releases the statement but writes nothing: PostgreSQL rows still buffered are dropped unless
// flush() ran before.
BatchInsert::~BatchInsert()
{
    if (m_sqlite) {
        sqlite3_finalize(m_sqlite);
    }
}

void BatchInsert::refused(qint64 line, const QVariantList& row, const QString& driverText) const
{
    if (describeRefusal) {
        throw ecd::EcdError(line, describeRefusal(row));
    }
    failed(m_table, driverText);
}

void BatchInsert::add(const QVariantList& row, qint64 sourceLine)
{
    if (!m_db.isPostgres()) {
        addSqlite(row, sourceLine);
        return;
    }
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0) {
            m_copy += '\t';
        }
        appendCopyValue(m_copy, row.at(i));
    }
    m_copy += '\n';
    m_rows.append(row);
    m_lines.append(sourceLine);
    // A refusal can therefore surface up to kCopyChunk rows after the add() that brought the row.
    if (m_lines.size() >= kCopyChunk) {
        flush();
    }
}

void BatchInsert::addSqlite(const QVariantList& row, qint64 sourceLine)
{
    // Prepared at the first row and reused for the rest; m_sqlite stays null on PostgreSQL.
    if (!m_sqlite) {
        const QVariant handle = m_db.handle().driver()->handle();
        // The driver's QVariant holds the sqlite3 pointer itself, so constData() is a pointer to
        // that pointer.
        sqlite3* db = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
        const QString one = QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(m_table, m_columns.join(QLatin1Char(',')), one)
                                   .toUtf8();
        if (!db || sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_sqlite, nullptr) != SQLITE_OK) {
            failed(m_table, QString::fromUtf8(db ? sqlite3_errmsg(db) : "sem conexão"));
        }
    }
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& v = row.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_sqlite, i + 1);
        } else if (v.metaType().id() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as text is gone before the step below
            // runs.
            rc = sqlite3_bind_text(m_sqlite, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_double(m_sqlite, i + 1, v.toDouble());
        }
        if (rc != SQLITE_OK) {
            failed(m_table, QString::fromUtf8(sqlite3_errstr(rc)));
        }
    }
    const int rc = sqlite3_step(m_sqlite);
    // Reset before the result is judged, so the statement is ready for the next row; rc keeps the
    // step's own code.
    sqlite3_reset(m_sqlite);
    sqlite3_clear_bindings(m_sqlite);
    // The low byte is the primary code: 1555 (primary key) and 2067 (unique) both give 19,
    // SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) {
        refused(sourceLine, row, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    if (rc != SQLITE_DONE) {
        failed(m_table, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    ++m_written;
}

void BatchInsert::flush()
{
    if (m_lines.isEmpty()) {
        return;
    }
    const QVariant handle = m_db.handle().driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn) {
        failed(m_table, QStringLiteral("sem conexão"));
    }
    const QByteArray sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(m_table, m_columns.join(QLatin1Char(','))).toUtf8();
    PGresult* start = PQexec(conn, sql.constData());
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    const QString startError = QString::fromUtf8(PQresultErrorMessage(start));
    PQclear(start);
    if (!copying) {
        failed(m_table, startError);
    }
    const bool sent = PQputCopyData(conn, m_copy.constData(), int(m_copy.size())) == 1;
    // An error text instead of null makes the server abandon the COPY, so a broken send stores
    // nothing of the chunk.
    PQputCopyEnd(conn, sent ? nullptr : "envio interrompido");
    QString error;
    QString context;
    QString state;
    // libpq accepts no new command until PQgetResult returns null, so the loop runs to its end and
    // keeps the first error.
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty()) {
            error = QString::fromUtf8(PQresultErrorMessage(r));
            context = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_CONTEXT));
            state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        }
        PQclear(r);
    }
    if (!error.isEmpty()) {
        // "COPY lanccontabil, line 17": the 17th row of this chunk.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("line (\\d+)")).match(context);
        const int index = m.hasMatch() ? m.captured(1).toInt() - 1 : -1;
        if (state == QLatin1String("23505") && index >= 0 && index < m_lines.size()) {
            refused(m_lines.at(index), m_rows.at(index), error);
        }
        failed(m_table, error);
    }
    // Counted and cleared only after the server accepted the whole chunk.
    m_written += m_lines.size();
    m_copy.clear();
    m_rows.clear();
    m_lines.clear();
}

} // namespace server

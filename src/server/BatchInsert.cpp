#include "BatchInsert.h"

#include "Database.h"
#include "Exceptions.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace server {

BatchInsert::BatchInsert(Database& db, const QString& table, const QStringList& columns, int rowsPerStatement)
    : m_db(db), m_table(table), m_columns(columns), m_perStatement(rowsPerStatement)
{
    m_full = statement(m_perStatement);
    m_values.reserve(m_perStatement * columns.size());
}

BatchInsert::~BatchInsert()
{
    if (m_sqlite) {
        sqlite3_finalize(m_sqlite);
    }
}

QString BatchInsert::statement(int rows) const
{
    const QString one =
        QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
}

void BatchInsert::add(const QVariantList& row, qint64 sourceLine)
{
    if (!m_db.isPostgres()) {
        addSqlite(row, sourceLine);
        return;
    }
    m_values += row;
    m_rows.append(row);
    m_lines.append(sourceLine);
    if (m_lines.size() >= m_perStatement) {
        flush();
    }
}

// On SQLite one prepared single-row INSERT through the library itself: a step costs about a
// microsecond, while Qt's binding by position looks each placeholder up by name.
void BatchInsert::addSqlite(const QVariantList& row, qint64 sourceLine)
{
    if (!m_sqlite) {
        const QVariant handle = m_db.handle().driver()->handle();
        sqlite3* db = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
        const QByteArray sql = statement(1).toUtf8();
        if (!db || sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_sqlite, nullptr) != SQLITE_OK) {
            throw classlib::Exception(QStringLiteral("Erro no banco de dados (INSERT INTO %1): %2")
                                          .arg(m_table, QString::fromUtf8(db ? sqlite3_errmsg(db) : "sem conexão")));
        }
    }
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& v = row.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_sqlite, i + 1);
        } else if (v.metaType().id() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_sqlite, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_double(m_sqlite, i + 1, v.toDouble());
        }
        if (rc != SQLITE_OK) {
            throw classlib::Exception(QStringLiteral("Erro no banco de dados (INSERT INTO %1): %2")
                                          .arg(m_table, QString::fromUtf8(sqlite3_errstr(rc))));
        }
    }
    const int rc = sqlite3_step(m_sqlite);
    sqlite3_reset(m_sqlite);
    sqlite3_clear_bindings(m_sqlite);
    if (rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errstr(rc));
        if (onFailure) {
            onFailure({sourceLine}, {row});
        }
        throw classlib::Exception(QStringLiteral("Erro no banco de dados (INSERT INTO %1): %2").arg(m_table, text));
    }
    ++m_written;
}

void BatchInsert::flush()
{
    if (m_lines.isEmpty()) {
        return;
    }
    const bool savepoint = m_db.isPostgres() && onFailure;
    if (savepoint) {
        m_db.execDirect(QStringLiteral("SAVEPOINT lote"));
    }
    try {
        if (m_lines.size() == m_perStatement) {
            // The full batch's statement is prepared once and kept here: looking its long text
            // up in the connection's cache each time costs more than the insert.
            if (!m_prepared) {
                m_query = std::make_unique<QSqlQuery>(m_db.handle());
                if (!m_query->prepare(m_full)) {
                    throw classlib::Exception(QStringLiteral("Erro no banco de dados (INSERT INTO %1): %2")
                                                  .arg(m_table, m_query->lastError().text()));
                }
                m_prepared = true;
            }
            for (int i = 0; i < m_values.size(); ++i) {
                m_query->bindValue(i, m_values.at(i));
            }
            if (!m_query->exec()) {
                throw classlib::Exception(QStringLiteral("Erro no banco de dados (INSERT INTO %1): %2")
                                              .arg(m_table, m_query->lastError().text()));
            }
            m_query->finish();
        } else {
            m_db.run(statement(int(m_lines.size())), m_values).finish();
        }
    } catch (const classlib::Exception&) {
        if (onFailure) {
            if (savepoint) {
                m_db.execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT lote"));
            }
            onFailure(m_lines, m_rows);
        }
        throw;
    }
    if (savepoint) {
        m_db.execDirect(QStringLiteral("RELEASE SAVEPOINT lote"));
    }
    m_written += m_lines.size();
    m_values.clear();
    m_rows.clear();
    m_lines.clear();
}

} // namespace server

#include "BatchInsert.h"

#include "Database.h"
#include "Exceptions.h"

namespace server {

BatchInsert::BatchInsert(Database& db, const QString& table, const QStringList& columns, int rowsPerStatement)
    : m_db(db), m_table(table), m_columns(columns), m_perStatement(rowsPerStatement)
{
    m_full = statement(m_perStatement);
    m_values.reserve(m_perStatement * columns.size());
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
    m_values += row;
    m_rows.append(row);
    m_lines.append(sourceLine);
    if (m_lines.size() >= m_perStatement) {
        flush();
    }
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
        const QString sql = m_lines.size() == m_perStatement ? m_full : statement(int(m_lines.size()));
        m_db.run(sql, m_values).finish();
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

#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3_stmt;

namespace server {

class Database;

// Rows of one table inserted many to a statement (a multi-row VALUES, prepared once for a
// full batch and once for the remainder): far fewer round trips and statement runs than one
// INSERT a row, on SQLite and PostgreSQL alike.
class BatchInsert {
public:
    BatchInsert(Database& db, const QString& table, const QStringList& columns, int rowsPerStatement = 100);
    ~BatchInsert();

    // Appends one row (its values in the columns' order); may write the batch.
    void add(const QVariantList& row, qint64 sourceLine);
    // Writes what is buffered.
    void flush();
    qint64 written() const { return m_written; }

    // Called when a batch fails, with the source lines of its rows: it names the row at fault
    // (raising) or returns to let the driver's error through.
    std::function<void(const QVector<qint64>& lines, const QVector<QVariantList>& rows)> onFailure;

private:
    QString statement(int rows) const;
    void addSqlite(const QVariantList& row, qint64 sourceLine);

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    int m_perStatement;
    QString m_full;
    QVariantList m_values;
    QVector<QVariantList> m_rows;
    QVector<qint64> m_lines;
    qint64 m_written = 0;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_prepared = false;
    sqlite3_stmt* m_sqlite = nullptr;
};

} // namespace server

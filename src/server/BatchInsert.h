#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

struct sqlite3_stmt;

namespace server {

class Database;

// Many rows of one table written fast, inside the caller's transaction: on SQLite through one
// prepared single-row INSERT of SQLite's own library (a step costs about a microsecond, where
// Qt's binding by position looks every placeholder up by name), on PostgreSQL through COPY
// FROM STDIN of libpq in chunks of rows. A row the database refuses (a repeated key) raises
// ecd::EcdError at that row's source line, with the text describeRefusal gives for it.
class BatchInsert {
public:
    BatchInsert(Database& db, const QString& table, const QStringList& columns);
    ~BatchInsert();
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row: its values in the columns' order (null, text or number).
    void add(const QVariantList& row, qint64 sourceLine);
    // Writes what is buffered (PostgreSQL); call before reading the table.
    void flush();
    qint64 written() const { return m_written; }

    std::function<QString(const QVariantList& row)> describeRefusal;

    static constexpr int kCopyChunk = 5000;

private:
    void addSqlite(const QVariantList& row, qint64 sourceLine);
    [[noreturn]] void refused(qint64 line, const QVariantList& row, const QString& driverText) const;

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    qint64 m_written = 0;
    sqlite3_stmt* m_sqlite = nullptr;
    // PostgreSQL: the chunk being gathered, as COPY text, with each row and its source line.
    QByteArray m_copy;
    QVector<QVariantList> m_rows;
    QVector<qint64> m_lines;
};

} // namespace server

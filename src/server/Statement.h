#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class Database;

// Raises a database failure (a full disk as the server's refusal); defined with Database.
[[noreturn]] void databaseFailure(const QString& what, const QSqlError& error);

// One prepared statement of a connection, run again and again with new values and read row by
// row. On SQLite it is SQLite's own statement on the connection Qt opened: Qt Sql's binding
// built and hashed a placeholder name per value and every run read the result's column
// descriptions again, 1.75 times what SQLite itself spent on a statement. On PostgreSQL it is
// a Qt Sql query. Either way it reads like a forward-only QSqlQuery.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql); // throws through Database's failure
    explicit Statement(std::unique_ptr<QSqlQuery> query);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values by position and runs the statement; a statement that gives rows is on
    // the row before its first one.
    void exec(const QVariantList& values);
    bool next();
    // The current row's column i: qlonglong, double, QString or QByteArray, a null QString
    // variant for NULL (as Qt's SQLite driver gives them).
    QVariant value(int i) const;
    QVariant value(const QString& column) const;
    // Column i as a packet holds it: a QString (text) or a double, an invalid QVariant for
    // NULL; read without the intermediate value (a load reads 10,000 rows so).
    QVariant cell(int i, bool text) const; // by name, any case (not on hot paths)
    // Ends reading: the statement holds no lock until it runs again.
    void finish();
    // The result's column names (for a whole-row read).
    QSqlRecord record() const;

    bool prepared() const;
    // The failure of the last step, for Database's message.
    QSqlError lastError() const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<QSqlQuery> m_query;
    std::vector<QByteArray> m_texts; // the bound texts, alive until the next run
    int m_rc = 0;
    bool m_firstRow = false;
    bool m_onRow = false;
    bool m_done = true;
    QString m_sql;
};

} // namespace server

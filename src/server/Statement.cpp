/*
 * Runs one prepared SQL statement repeatedly behind a single interface, either on SQLite's C API
 * or through a QSqlQuery. The constructor used decides which, and the methods that run or read
 * test m_query first and hand over to it when it is set. On SQLite, exec binds the values and
 * already takes the first step; next then hands out that row before stepping further, and value or
 * cell read the columns of the row reached. Flags remember where the reading stands, and a run
 * that ends or fails in a step resets the statement so that it keeps no lock.
 */
#include "Statement.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTime>
#include <QUuid>
#include <sqlite3.h>

namespace server {

namespace {
// NULL as Qt Sql binds it: an invalid value or a null text, bytes, date or time.
bool isNullValue(const QVariant& v)
{
    // QVariant's isNull does not look into the value it holds, so QVariant(QString()) gets past
    // this test; the switch asks the held value itself, in place. An empty but non-null text does
    // not count as NULL.
    if (v.isNull()) {
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    default:
        return false;
    }
}

QSqlError sqliteError(sqlite3* db, int rc, const char* what)
{
    // With a connection, message and extended code come from its most recent call, so callers
    // build the error before a reset or finalize can replace them. rc counts only without a
    // connection.
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                     QSqlError::StatementError, QString::number(db ? sqlite3_extended_errcode(db) : rc));
}
} // namespace

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // The length includes the closing zero, which spares SQLite a copy of the text; the persistent
    // flag tells it that the statement will be kept and reused.
    const int rc =
        sqlite3_prepare_v3(db, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    // A text of only blanks or comments gives SQLITE_OK with a null statement. The destructor does
    // not run when a constructor throws, so the statement is finalized here; finalizing null does
    // nothing.
    if (rc != SQLITE_OK || !m_stmt) {
        const QSqlError error = sqliteError(db, rc, "Unable to execute statement");
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        databaseFailure(sql.left(60), error);
    }
}

Statement::Statement(std::unique_ptr<QSqlQuery> query) : m_query(std::move(query)) {}

Statement::~Statement()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
    }
}

bool Statement::prepared() const
{
    return m_stmt || m_query;
}

QSqlError Statement::lastError() const
{
    return m_query ? m_query->lastError() : sqliteError(m_db, m_rc, "Unable to fetch row");
}

void Statement::exec(const QVariantList& values)
{
    if (m_query) {
        m_query->finish();
        for (int i = 0; i < values.size(); ++i) {
            m_query->bindValue(i, values.at(i));
        }
        if (!m_query->exec()) {
            databaseFailure(m_query->lastQuery().left(60), m_query->lastError());
        }
        return;
    }
    // SQLite refuses new bindings until a stepped statement is reset. The result is not checked
    // because it only repeats a failure of the previous step.
    sqlite3_reset(m_stmt);
    m_texts.clear();
    m_texts.reserve(values.size());
    m_onRow = m_firstRow = false;
    const int wanted = sqlite3_bind_parameter_count(m_stmt);
    // A reset keeps the old bindings, so a list that is too short would run with pointers into the
    // buffers just cleared.
    if (values.size() != wanted) {
        databaseFailure(m_sql.left(60),
                        QSqlError(QStringLiteral("Unable to bind parameters"),
                                  QStringLiteral("%1 valores para %2 parâmetros").arg(values.size()).arg(wanted),
                                  QSqlError::StatementError));
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        int rc = SQLITE_OK;
        if (isNullValue(v)) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                m_texts.push_back(*static_cast<const QByteArray*>(v.constData()));
                // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes must
                // stay in m_texts while the statement runs. Parameters count from 1, the list from
                // 0.
                rc = sqlite3_bind_blob(m_stmt, i + 1, m_texts.back().constData(), int(m_texts.back().size()),
                                       SQLITE_STATIC);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
                rc = sqlite3_bind_int(m_stmt, i + 1, v.toInt());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
                break;
            // Unsigned values need the 64-bit call: 4294967295 does not fit in an int.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
                break;
            default: {
                // Texts as Qt Sql wrote them: dates in ISO form, times with milliseconds.
                QString text;
                if (v.typeId() == QMetaType::QString) {
                    text = *static_cast<const QString*>(v.constData());
                } else if (v.typeId() == QMetaType::QDateTime) {
                    text = v.toDateTime().toString(Qt::ISODateWithMs);
                } else if (v.typeId() == QMetaType::QTime) {
                    text = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
                } else {
                    // A QDate ends here too, and its toString gives ISO text such as 2024-03-05.
                    text = v.toString();
                }
                m_texts.push_back(text.toUtf8());
                const QByteArray& utf8 = m_texts.back();
                rc = sqlite3_bind_text(m_stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            m_rc = rc;
            databaseFailure(m_sql.left(60), sqliteError(m_db, rc, "Unable to bind parameters"));
        }
    }
    // A statement without rows, such as an INSERT, does all its work in this step.
    m_rc = sqlite3_step(m_stmt);
    if (m_rc == SQLITE_ROW) {
        m_firstRow = true;
        m_done = false;
    } else if (m_rc == SQLITE_DONE) {
        m_done = true;
        sqlite3_reset(m_stmt);
    } else {
        const QSqlError error = sqliteError(m_db, m_rc, "Unable to fetch row");
        sqlite3_reset(m_stmt);
        m_done = true;
        databaseFailure(m_sql.left(60), error);
    }
}

bool Statement::next()
{
    if (m_query) {
        return m_query->next();
    }
    // exec already stepped onto this row; another step here would skip it.
    if (m_firstRow) {
        m_firstRow = false;
        m_onRow = true;
        return true;
    }
    // Stepping a finished statement would start it over, so the end is remembered and not asked of
    // SQLite again.
    if (m_done) {
        m_onRow = false;
        return false;
    }
    m_rc = sqlite3_step(m_stmt);
    if (m_rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    m_done = true;
    if (m_rc != SQLITE_DONE) {
        const QSqlError error = sqliteError(m_db, m_rc, "Unable to fetch row");
        sqlite3_reset(m_stmt);
        databaseFailure(m_sql.left(60), error);
    }
    sqlite3_reset(m_stmt);
    return false;
}

QVariant Statement::value(int i) const
{
    if (m_query) {
        return m_query->value(i);
    }
    if (!m_onRow || i < 0 || i >= sqlite3_column_count(m_stmt)) {
        return QVariant();
    }
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        // The pointer is fetched before the length, because fetching it may convert the value and
        // so change the length.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, i)));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)));
    }
    }
}

QVariant Statement::value(const QString& column) const
{
    if (m_query) {
        return m_query->value(column);
    }
    const QSqlRecord names = record();
    // An unknown name gives index -1, which value(int) answers with an invalid QVariant.
    return value(names.indexOf(column));
}

QVariant Statement::cell(int i, bool text) const
{
    if (m_query || !m_onRow || i < 0 || i >= sqlite3_column_count(m_stmt)) {
        const QVariant v = value(i);
        if (!v.isValid() || v.isNull()) {
            return {};
        }
        return text ? QVariant(v.toString()) : QVariant(v.toDouble());
    }
    const int type = sqlite3_column_type(m_stmt, i);
    if (type == SQLITE_NULL) {
        return {};
    }
    if (text && type == SQLITE_TEXT) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QVariant(QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt, i)));
    }
    // Matching kinds are read directly, so a stored integer 7 gives 7.0. Crossed kinds take the
    // slower way below: 7 asked for as text gives "7".
    if (!text && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
        return QVariant(sqlite3_column_double(m_stmt, i));
    }
    // Qt's own conversion of the stored value, as before.
    const QVariant v = value(i);
    return text ? QVariant(v.toString()) : QVariant(v.toDouble());
}

void Statement::finish()
{
    if (m_query) {
        m_query->finish();
        return;
    }
    // A statement never run, or already reset at its end, has nothing open. Clearing the buffers
    // leaves bindings without their bytes, which is harmless only because exec binds every
    // parameter anew before it steps.
    if (!m_done || m_firstRow || m_onRow) {
        sqlite3_reset(m_stmt);
    }
    m_firstRow = m_onRow = false;
    m_done = true;
    m_texts.clear();
}

QSqlRecord Statement::record() const
{
    if (m_query) {
        return m_query->record();
    }
    QSqlRecord record;
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        // Drops a table prefix: "T.NAME" becomes "NAME". Without a dot the index is -1 and mid(0)
        // keeps the whole name.
        const qsizetype dot = name.lastIndexOf(u'.');
        record.append(QSqlField(name.mid(dot + 1)));
    }
    return record;
}

} // namespace server

#pragma once

#include <QSqlDatabase>
#include <QString>

namespace storage {

// "postgresql://..." or "postgres://...": anything else is a SQLite file.
bool isPostgresUrl(const QString& database);

// Adds (does not open) the connection `name` for a SQLite file or a PostgreSQL URL
// "postgresql://user:password@host:port/dbname", where "?host=DIR" names a socket directory.
QSqlDatabase addDatabase(const QString& database, const QString& name);

// The setting as it may be shown or logged: a URL without its password.
QString shownDatabase(const QString& database);

} // namespace storage

#include "StorageUrl.h"

#include <QUrl>
#include <QUrlQuery>

namespace storage {

bool isPostgresUrl(const QString& database)
{
    return database.startsWith(QLatin1String("postgresql://")) || database.startsWith(QLatin1String("postgres://"));
}

QSqlDatabase addDatabase(const QString& database, const QString& name)
{
    if (!isPostgresUrl(database)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        return db;
    }
    const QUrl url(database);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const QString socketDir = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
    db.setHostName(socketDir.isEmpty() ? url.host() : socketDir);
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    return db;
}

QString shownDatabase(const QString& database)
{
    return isPostgresUrl(database) ? QUrl(database).toString(QUrl::RemovePassword) : database;
}

} // namespace storage

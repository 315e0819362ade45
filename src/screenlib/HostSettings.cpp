#include "HostSettings.h"

#include "Exceptions.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char* const kConnectionName = "dtmDBGeral";

struct Values {
    QString emprProc = QStringLiteral("01");
    QString webURL = QStringLiteral("127.0.0.1");
    int webPort = 21150;
    QString dateMask = QStringLiteral("!99/99/9999;1;_");
    QHash<int, QString> dbPict{{2, QStringLiteral("9.9.9.99.9999;1;_")}};
    QString database;
    QString modulesDir;
    QString user;
    QString tlsCaFile;
    QString tlsFingerprint;
};

QString relativeTo(const QString& settingsFile, const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isRelative()) {
        return path;
    }
    return QFileInfo(QFileInfo(settingsFile).absolutePath() + QLatin1Char('/') + path).absoluteFilePath();
}

Values& values()
{
    static Values v;
    return v;
}

// Opens a "postgresql://user:password@host:port/dbname" URL on the PostgreSQL driver.
QSqlDatabase addPostgres(const QString& urlText)
{
    const QUrl url(urlText);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kConnectionName));
    // "?host=/dir" names the directory of the server's socket, as the server's own URL does.
    const QString socketDir = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    db.setHostName(!socketDir.isEmpty() ? socketDir : url.host().isEmpty() ? QStringLiteral("localhost") : url.host());
    if (url.port() > 0) {
        db.setPort(url.port());
    }
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    return db;
}

} // namespace

void HostSettings::load(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    Values& v = values();
    v.emprProc = ini.value(QStringLiteral("EmprProc"), v.emprProc).toString();
    v.webURL = ini.value(QStringLiteral("WebURL"), v.webURL).toString();
    bool ok = false;
    const int port = ini.value(QStringLiteral("WebPort"), v.webPort).toInt(&ok);
    if (ok && port > 0 && port < 65536) {
        v.webPort = port;
    }
    v.dateMask = ini.value(QStringLiteral("DateMask"), v.dateMask).toString();
    // DBPict holds the account picture (kind 2); DBPict<kind> any other kind.
    v.dbPict[2] = ini.value(QStringLiteral("DBPict"), v.dbPict.value(2)).toString();
    for (const QString& key : ini.childKeys()) {
        if (key.startsWith(QLatin1String("DBPict")) && key.size() > 6) {
            bool kindOk = false;
            const int kind = key.mid(6).toInt(&kindOk);
            if (kindOk) {
                v.dbPict[kind] = ini.value(key).toString();
            }
        }
    }
    QString database = ini.value(QStringLiteral("Database"), v.database).toString();
    // A relative SQLite path is taken from the settings file's folder.
    if (!database.isEmpty() && !database.contains(QLatin1String("://")) && QFileInfo(database).isRelative()) {
        database = QFileInfo(QFileInfo(path).absolutePath() + QLatin1Char('/') + database).absoluteFilePath();
    }
    setDatabase(database);
    QString modules = ini.value(QStringLiteral("ModulesDir"), v.modulesDir).toString();
    if (!modules.isEmpty() && QFileInfo(modules).isRelative()) {
        modules = QFileInfo(QFileInfo(path).absolutePath() + QLatin1Char('/') + modules).absoluteFilePath();
    }
    v.modulesDir = modules;
    v.user = ini.value(QStringLiteral("User"), v.user).toString();
    v.tlsCaFile = relativeTo(path, ini.value(QStringLiteral("TlsCaFile"), v.tlsCaFile).toString());
    v.tlsFingerprint = ini.value(QStringLiteral("TlsFingerprint"), v.tlsFingerprint).toString();
}

void HostSettings::reset()
{
    closeDtmDBGeral();
    values() = Values();
}

QString HostSettings::EmprProc()
{
    return values().emprProc;
}
QString HostSettings::WebURL()
{
    return values().webURL;
}
int HostSettings::WebPort()
{
    return values().webPort;
}
QString HostSettings::DateMask()
{
    return values().dateMask;
}
QString HostSettings::DBPict(int kind)
{
    return values().dbPict.value(kind);
}
QString HostSettings::Database()
{
    return values().database;
}
QString HostSettings::ModulesDir()
{
    return values().modulesDir;
}
QString HostSettings::User()
{
    return values().user;
}
QString HostSettings::TlsCaFile()
{
    return values().tlsCaFile;
}
QString HostSettings::TlsFingerprint()
{
    return values().tlsFingerprint;
}

void HostSettings::setEmprProc(const QString& v)
{
    values().emprProc = v;
}
void HostSettings::setWebURL(const QString& v)
{
    values().webURL = v;
}
void HostSettings::setWebPort(int v)
{
    values().webPort = v;
}
void HostSettings::setDateMask(const QString& v)
{
    values().dateMask = v;
}
void HostSettings::setDBPict(int kind, const QString& v)
{
    values().dbPict[kind] = v;
}
void HostSettings::setModulesDir(const QString& v)
{
    values().modulesDir = v;
}
void HostSettings::setUser(const QString& v)
{
    values().user = v;
}
void HostSettings::setTlsCaFile(const QString& v)
{
    values().tlsCaFile = v;
}
void HostSettings::setTlsFingerprint(const QString& v)
{
    values().tlsFingerprint = v;
}

void HostSettings::setDatabase(const QString& v)
{
    if (v != values().database) {
        closeDtmDBGeral();
        values().database = v;
    }
}

QSqlDatabase HostSettings::dtmDBGeral()
{
    const QString name = QLatin1String(kConnectionName);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() || db.open()) {
            return db;
        }
        const QString text = db.lastError().text();
        throw classlib::Exception(QStringLiteral("Não foi possível abrir o banco de dados: %1").arg(text));
    }
    const QString target = values().database;
    if (target.isEmpty()) {
        throw classlib::Exception(QStringLiteral("O banco de dados (Database) não está configurado."));
    }
    QSqlDatabase db;
    if (target.startsWith(QLatin1String("postgresql://")) || target.startsWith(QLatin1String("postgres://"))) {
        db = addPostgres(target);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target);
        // The file must exist: opening a missing path would silently create an empty database.
        if (!QFileInfo::exists(target)) {
            QSqlDatabase::removeDatabase(name);
            throw classlib::Exception(QStringLiteral("Banco de dados não encontrado: %1").arg(target));
        }
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw classlib::Exception(QStringLiteral("Não foi possível abrir o banco de dados: %1").arg(text));
    }
    return db;
}

void HostSettings::closeDtmDBGeral()
{
    const QString name = QLatin1String(kConnectionName);
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString EmprProc()
{
    return HostSettings::EmprProc();
}
QString WebURL()
{
    return HostSettings::WebURL();
}
int WebPort()
{
    return HostSettings::WebPort();
}
QString DateMask()
{
    return HostSettings::DateMask();
}
QString DBPict(int kind)
{
    return HostSettings::DBPict(kind);
}
QSqlDatabase dtmDBGeral()
{
    return HostSettings::dtmDBGeral();
}

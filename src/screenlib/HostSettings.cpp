/*
 * Keeps the host's settings in one process-wide set of values that starts with built-in defaults,
 * is overlaid from an INI file by load() and is read or changed one by one through static
 * accessors. The getters return the value held at the moment of the call, so a change is seen by
 * the next reader. The free functions at the end hand the same values to code such as ValidEx
 * without the class name.
 */
#include "HostSettings.h"

#include "HostServer.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>

namespace {

struct Values {
    QString emprProc = QStringLiteral("01");
    QString webURL = QStringLiteral("127.0.0.1");
    int webPort = 21150;
    QString dateMask = QStringLiteral("!99/99/9999;1;_");
    QHash<int, QString> dbPict{{2, QStringLiteral("9.9.9.99.9999;1;_")}};
    QString modulesDir;
    QString user;
    QString tlsCaFile;
    QString tlsFingerprint;
};

// Makes a path from the settings file independent of the working directory: with
// /opt/desk/host.ini, "ca.pem" becomes /opt/desk/ca.pem. An empty path stays empty, so "not set"
// is not turned into the folder itself.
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

} // namespace

// An absent key falls back to the value held now, so loading a second file overlays the first;
// call reset() before it to start from the built-in values.
void HostSettings::load(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    Values& v = values();
    v.emprProc = ini.value(QStringLiteral("EmprProc"), v.emprProc).toString();
    v.webURL = ini.value(QStringLiteral("WebURL"), v.webURL).toString();
    bool ok = false;
    const int port = ini.value(QStringLiteral("WebPort"), v.webPort).toInt(&ok);
    // Text that is no number, or a number such as 0 or 70000, leaves the port as it was.
    if (ok && port > 0 && port < 65536) {
        v.webPort = port;
    }
    v.dateMask = ini.value(QStringLiteral("DateMask"), v.dateMask).toString();
    // DBPict holds the account picture (kind 2); DBPict<kind> any other kind.
    v.dbPict[2] = ini.value(QStringLiteral("DBPict"), v.dbPict.value(2)).toString();
    // Runs after the plain key, so DBPict2 wins over DBPict when both are present. DBPict3 sets
    // kind 3; a suffix that is no number is skipped.
    for (const QString& key : ini.childKeys()) {
        if (key.startsWith(QLatin1String("DBPict")) && key.size() > 6) {
            bool kindOk = false;
            const int kind = key.mid(6).toInt(&kindOk);
            if (kindOk) {
                v.dbPict[kind] = ini.value(key).toString();
            }
        }
    }
    QString modules = ini.value(QStringLiteral("ModulesDir"), v.modulesDir).toString();
    if (!modules.isEmpty() && QFileInfo(modules).isRelative()) {
        modules = QFileInfo(QFileInfo(path).absolutePath() + QLatin1Char('/') + modules).absoluteFilePath();
    }
    v.modulesDir = modules;
    v.user = ini.value(QStringLiteral("User"), v.user).toString();
    v.tlsCaFile = relativeTo(path, ini.value(QStringLiteral("TlsCaFile"), v.tlsCaFile).toString());
    v.tlsFingerprint = ini.value(QStringLiteral("TlsFingerprint"), v.tlsFingerprint).toString();
}

// The connection goes before the values change, so the next HostServer::connection() builds a new
// one from the defaults.
void HostSettings::reset()
{
    HostServer::close();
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
// A kind without an entry gives an empty string, which ValidEx takes as having no picture to check
// against.
QString HostSettings::DBPict(int kind)
{
    return values().dbPict.value(kind);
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
// An open shared connection is not closed here: HostServer::connection() compares host and port at
// its next call and closes it then.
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

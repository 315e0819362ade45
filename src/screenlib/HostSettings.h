#pragma once

#include <QString>

// The host's settings: one INI file read through QSettings (keys in docs/configuration.md).
// Values live for the whole process; tests use the setters instead of a file.
class HostSettings {
public:
    // Reads the INI file; keys that are absent keep their defaults. A missing file is not an
    // error (all defaults). The desk holds no database setting: it reads the register through
    // the server (HostServer).
    static void load(const QString& path);
    // Back to the built-in defaults (and closes the host's server connection).
    static void reset();

    static QString EmprProc();       // default company, "01"
    static QString WebURL();         // server host, "127.0.0.1"
    static int WebPort();            // server port, 21150
    static QString DateMask();       // "!99/99/9999;1;_"
    static QString DBPict(int kind); // kind 2: account code "9.9.9.99.9999;1;_"; others ""
    static QString ModulesDir();     // empty: the built-in modules folder
    static QString User();           // pre-fills the server login; the password is never kept
    static QString TlsCaFile();      // CA of the server's certificate: the connection uses TLS
    static QString TlsFingerprint(); // pinned SHA-256 of the server's certificate: TLS as well

    static void setEmprProc(const QString& v);
    static void setWebURL(const QString& v);
    static void setWebPort(int v);
    static void setDateMask(const QString& v);
    static void setDBPict(int kind, const QString& v);
    static void setModulesDir(const QString& v);
    static void setUser(const QString& v);
    static void setTlsCaFile(const QString& v);
    static void setTlsFingerprint(const QString& v);
};

QString EmprProc();
QString WebURL();
int WebPort();
QString DateMask();
QString DBPict(int kind);

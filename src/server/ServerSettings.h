#pragma once

#include "Database.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace server {

// The server's settings: command line over the INI file given by --config (keys database,
// listen, port, sync in section [server]).
struct ServerSettings {
    DatabaseSettings database;
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 0;
    bool initDemo = false;
    bool demoFindings = true; // --init-demo: also company 02's register of block M findings
    bool check = false;
    bool help = false; // --help: print usageText() and exit

    // Users: --add-user NAME [--companies 01,02|all] [--read-only], --remove-user NAME, --list-users.
    QString addUser;
    QString removeUser;
    bool listUsers = false;
    QString companies = QStringLiteral("all");
    bool readOnly = false;

    // --audit [--company CC] [--since YYYY-MM-DD] [--key N]
    bool audit = false;
    QString auditCompany;
    QString auditSince;
    QString auditKey;

    // --import-ecd FILE --company CC [--accept-changed-links] (the company in auditCompany)
    QString importEcd;
    bool acceptChangedLinks = false;

    // TLS: both or neither (INI keys tls-cert, tls-key).
    QString tlsCert;
    QString tlsKey;

    // Raises classlib::Exception with a usage text on a bad command line.
    static ServerSettings fromArguments(const QStringList& arguments);
    static QString usageText();
};

} // namespace server

#pragma once

#include "Database.h"
#include "Exceptions.h"
#include "ServerTypes.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace server {

// The server's settings: command line over the INI file given by --config (keys database,
// listen, port, sync, workers, login-timeout, max-connections, max-connections-per-address,
// tls-cert, tls-key in section [server]).
// An --add-user name no user may have (the server exits 2 without starting).
class InvalidUserName : public classlib::Exception {
public:
    using classlib::Exception::Exception;
};

struct ServerSettings {
    DatabaseSettings database;
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 0;
    int workers = 0; // 0: from the machine (and what the database admits)
    rpc::LoginLimits limits;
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

    // --backup FILE, --restore FILE, --copy-to URL: copy the whole register and exit.
    QString backupFile;
    QString restoreFile;
    QString copyTo;

    // --import-ecd FILE --company CC [--accept-changed-links] (the company in auditCompany)
    QString importEcd;
    bool acceptChangedLinks = false;

    // TLS: both or neither (INI keys tls-cert, tls-key).
    QString tlsCert;
    QString tlsKey;

    // Raises InvalidUserName for an --add-user name no user may have, classlib::Exception with a
    // usage text on any other bad command line.
    static ServerSettings fromArguments(const QStringList& arguments);
    static QString usageText();
};

} // namespace server

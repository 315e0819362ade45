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

    // Raises classlib::Exception with a usage text on a bad command line.
    static ServerSettings fromArguments(const QStringList& arguments);
    static QString usageText();
};

} // namespace server

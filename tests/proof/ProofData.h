#pragma once

#include "ChangeSetRows.h"
#include "DataPacket.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace rpc {
class TNetConnection;
}
namespace server {
class Database;
}

// Values and checks shared by the load and hostile-value tests: rows of the three change sets
// in the server's field order, and views of the stored data taken beside the running server.
namespace proof {

double day(int month, int dayOfMonth); // of the current year, as a day count
QDate yearStart();
QDate yearEnd();

// The rows and change sets of tests/support.
using testsupport::adjustmentRow;
using testsupport::deleteDelta;
using testsupport::entryRow;
using testsupport::insertDelta;
using testsupport::lineRow;
using testsupport::updateDelta;

// How openClient's connections log in and trust the server (default: no user, plain TCP).
struct ClientAccess {
    QString user;
    QString password;
    QString caFile; // set: TLS, trusting this certificate
};
void setClientAccess(const ClientAccess& access);

// An open client connection to the server on loopback.
void openClient(rpc::TNetConnection& net, quint16 port);

// The violations the server's checker finds in the stored data, its audit trail included
// (empty: consistent).
QStringList invariantViolations(const QString& database);
// `lalur-server --check` on the database: its exit code, and its output in *output.
int checkCommand(const QString& database, QString* output);
// Every row of every table of the schema, as sorted text: equal dumps, equal data.
QStringList dumpTables(const QString& database);
QStringList dumpTables(server::Database& db);
QStringList invariantViolations(server::Database& db);

} // namespace proof

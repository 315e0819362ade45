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

using testsupport::adjustmentRow;
// A line named "Conta do ajuste".
classlib::TRow lineRow(double nrLalurA, double nrConta, double date, const QString& account, double amount);
// An entry row copied from a ledger item of getLancContAut (fields of cdsReplicacao).
classlib::TRow entryRow(const classlib::TRow& ledgerItem, double nrConta, double nrLanc);

using testsupport::deleteDelta;
using testsupport::insertDelta;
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

/*
 * Gives the proof tests their dates, rows and client connections, and several ways to judge a
 * database. Invariants are checked in this process or by running the server binary with --check,
 * and dumpTables turns the contents into comparable text. The overloads that take a database name
 * open a handle for that one call and pass it to the overload that takes an open Database.
 * openClient reads the shared g_access without a lock, so setClientAccess must come before any
 * client thread.
 */
#include "ProofData.h"

#include "Database.h"
#include "InvariantChecker.h"
#include "Layouts.h"
#include "NetConnection.h"
#include "Schema.h"
#include "TestPaths.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

namespace proof {

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;

QDate yearStart()
{
    return QDate(QDate::currentDate().year(), 1, 1);
}

QDate yearEnd()
{
    return QDate(QDate::currentDate().year(), 12, 31);
}

// Month and day must form a real date in the current year; day(2, 30) would pass an invalid QDate
// on.
double day(int month, int dayOfMonth)
{
    return classlib::dateToDays(QDate(QDate::currentDate().year(), month, dayOfMonth));
}

TRow lineRow(double nrLalurA, double nrConta, double date, const QString& account, double amount)
{
    return testsupport::lineRow(nrLalurA, nrConta, date, account, QStringLiteral("Conta do ajuste"), amount);
}

TRow entryRow(const TRow& item, double nrConta, double nrLanc)
{
    // cdsReplicacao: CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, DSHISTLANC, VRLANCAMENT, ID
    TRow row = item;
    // Appended by position: after the eight columns listed above, nrConta lands at index 8 and
    // nrLanc at index 9.
    row << nrConta << nrLanc;
    return row;
}

namespace {
ClientAccess g_access; // set before the clients' threads start
} // namespace

void setClientAccess(const ClientAccess& access)
{
    g_access = access;
}

void openClient(rpc::TNetConnection& net, quint16 port)
{
    net.User = g_access.user;
    net.Password = g_access.password;
    // The first field is true only when a CA file was configured.
    net.Tls = rpc::TlsClientSettings{!g_access.caFile.isEmpty(), g_access.caFile, {}};
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Port = port;
    net.TimeoutMs = 60000;
    net.Open();
}

QStringList invariantViolations(const QString& database)
{
    server::DatabaseSettings settings;
    settings.database = database;
    server::Database db(settings);
    return invariantViolations(db);
}

QStringList invariantViolations(server::Database& db)
{
    return server::InvariantChecker::check(db) + server::InvariantChecker::checkAudit(db);
}

// Returns the exit code of the check, or -1 if the process does not start, crashes or runs longer
// than 120 seconds. output is written on both paths and must not be null.
int checkCommand(const QString& database, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(testsupport::serverBinary()),
            {QStringLiteral("--check"), QStringLiteral("--database"), database});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        *output = QStringLiteral("lalur-server --check did not finish");
        return -1;
    }
    *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

QStringList dumpTables(const QString& database)
{
    server::DatabaseSettings settings;
    settings.database = database;
    server::Database db(settings);
    return dumpTables(db);
}

QStringList dumpTables(server::Database& db)
{
    static const QStringList tables{
        QStringLiteral("EMPRESA"),       QStringLiteral("CONTCTBL"),     QStringLiteral("LANCCONTABIL"),
        QStringLiteral("TABELAPADRAO"),  QStringLiteral("LANCPARTEA"),   QStringLiteral("CONTASLANCPARTEA"),
        QStringLiteral("LANCCONTLALUR"), QStringLiteral("MOVPARTEB"),    QStringLiteral("SALDOPARTEB"),
        QStringLiteral("SEQUENCIA"),     QStringLiteral("VERSAOESQUEMA")};
    QStringList out;
    for (const QString& table : tables) {
        // The names are this list's constants, never input.
        QSqlQuery& q = db.run(QStringLiteral("SELECT * FROM ") + table);
        QStringList rows;
        while (q.next()) {
            QVariantList values;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                values << q.value(i);
            }
            rows << table + QLatin1Char(' ')
                        + QString::fromUtf8(QJsonDocument::fromVariant(values).toJson(QJsonDocument::Compact));
        }
        q.finish();
        // A SELECT without ORDER BY promises no row order, so sorting makes dumps of equal data
        // compare equal. Sorting per table keeps the tables in list order.
        rows.sort();
        out << rows;
    }
    return out;
}

} // namespace proof

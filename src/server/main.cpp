// lalur-server: the remote data module "FSC41500.rdmLalurA" over TCP on SQLite or PostgreSQL.
#include "Database.h"
#include "DemoData.h"
#include "DemoDataFindings.h"
#include "Exceptions.h"
#include "InvariantChecker.h"
#include "LalurSession.h"
#include "RpcServer.h"
#include "Schema.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace server;

namespace {

int initDemo(const ServerSettings& s)
{
    if (!s.database.database.contains(QLatin1String("://"))) {
        const QFileInfo file(s.database.database);
        QDir().mkpath(file.absolutePath());
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(s.database.database + suffix);
        }
    }
    Database db(s.database);
    Schema::dropAll(db);
    Schema::upgrade(db);
    const int year = QDate::currentDate().year();
    DemoData::fill(db, year);
    if (s.demoFindings) {
        DemoDataFindings::fill(db, year);
    }
    std::printf("lalur-server: banco de demonstração criado em %s\n", qPrintable(s.database.database));
    return 0;
}

int check(const ServerSettings& s)
{
    Database db(s.database);
    Schema::upgrade(db);
    const QStringList problems = InvariantChecker::check(db);
    for (const QString& p : problems) {
        std::printf("%s\n", qPrintable(p));
    }
    // Amounts apart are reported but do not fail the check: a save left pending by a screen
    // (an interrupted call) leaves them so until its next save.
    for (const QString& p : InvariantChecker::checkAmounts(db)) {
        std::printf("aviso: %s\n", qPrintable(p));
    }
    if (problems.isEmpty()) {
        std::printf("lalur-server: nenhuma inconsistência encontrada\n");
    }
    return problems.isEmpty() ? 0 : 1;
}

int serve(QCoreApplication& app, const ServerSettings& s)
{
    {
        Database db(s.database);
        Schema::upgrade(db);
    }
    rpc::ServerOptions options;
    options.address = s.listen;
    options.port = s.port;
    const DatabaseSettings dbSettings = s.database;
    rpc::RpcServer rpcServer(options, [dbSettings] { return std::make_unique<LalurSession>(dbSettings); });
    if (!rpcServer.listen()) {
        std::fprintf(stderr, "lalur-server: não foi possível escutar em %s:%u: %s\n", qPrintable(s.listen.toString()),
                     unsigned(s.port), qPrintable(rpcServer.errorString()));
        return 2;
    }
    std::printf("lalur-server listening on %s:%u\n", qPrintable(s.listen.toString()), unsigned(rpcServer.port()));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const ServerSettings s = ServerSettings::fromArguments(app.arguments());
        if (s.help) {
            std::printf("%s\n", qPrintable(ServerSettings::usageText()));
            return 0;
        }
        if (s.initDemo) {
            return initDemo(s);
        }
        if (s.check) {
            return check(s);
        }
        return serve(app, s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lalur-server: %s\n", e.what());
        return 1;
    }
}

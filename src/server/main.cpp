// lalur-server: the remote data module "FSC41500.rdmLalurA" over TCP on SQLite or PostgreSQL.
#include "Audit.h"
#include "Database.h"
#include "DemoData.h"
#include "DemoDataFindings.h"
#include "EcdError.h"
#include "EcdImport.h"
#include "Exceptions.h"
#include "InvariantChecker.h"
#include "LalurSession.h"
#include "LoginThrottle.h"
#include "RegisterCommands.h"
#include "RpcServer.h"
#include "Schema.h"
#include "ServerSettings.h"
#include "TlsSockets.h"
#include "Users.h"
#include "Values.h"
#include "WorkerCount.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace server;

namespace {

// Destroys what the target database held before filling it with sample data for the current year.
int initDemo(const ServerSettings& s)
{
    // A name with "://" is a connection address, not a file, so there is nothing to delete on disk
    // and dropAll does the clearing.
    if (!s.database.database.contains(QLatin1String("://"))) {
        const QFileInfo file(s.database.database);
        QDir().mkpath(file.absolutePath());
        // SQLite's -wal and -shm companions go with the main file; a leftover log must not meet a
        // new database. Removing a file that does not exist just fails quietly.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(s.database.database + suffix);
        }
    }
    Database db(s.database);
    // The order matters: old tables go, the schema is built, and only then can rows be filled in.
    Schema::dropAll(db);
    Schema::upgrade(db);
    const int year = QDate::currentDate().year();
    DemoData::fill(db, year);
    if (s.demoFindings) {
        DemoDataFindings::fill(db, year);
    }
    Audit::recordUnaudited(db, QStringLiteral("--init-demo"));
    std::printf("lalur-server: banco de demonstração criado em %s\n", qPrintable(s.database.database));
    return 0;
}

int importEcd(const ServerSettings& s)
{
    QFile file(s.importEcd);
    // Opened before the database, so a wrong path ends the command without touching any data.
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lalur-server: não foi possível abrir %s: %s\n", qPrintable(s.importEcd),
                     qPrintable(file.errorString()));
        return 1;
    }
    Database db(s.database);
    Schema::upgrade(db);
    EcdImport::Options options;
    options.company = s.auditCompany;
    options.fileName = QFileInfo(s.importEcd).fileName();
    options.acceptChangedLinks = s.acceptChangedLinks;
    EcdImportResult r;
    try {
        // The import and its audit record share one transaction, so neither is committed without
        // the other. An exception leaves this block before the commit, which is why the messages
        // below can say that nothing was written.
        Transaction t(db, true);
        r = EcdImport::run(db, file, options);
        // Nobody logs in on the command line, so the audit record gets this fixed name.
        UserAccess system;
        system.name = QStringLiteral("(sistema)");
        Audit::recordEcdImport(db, system, QStringLiteral("--import-ecd"), r, options.fileName);
        t.commit();
    } catch (const ChangedLinksError& e) {
        std::fprintf(stderr, "lalur-server: %s\nUse --accept-changed-links para importar assim mesmo.\n", e.what());
        return 1;
    } catch (const ecd::EcdError& e) {
        std::fprintf(stderr, "lalur-server: %s: %s\nNada foi gravado.\n", qPrintable(options.fileName), e.what());
        return 1;
    }
    std::printf("lalur-server: ECD de %s (CNPJ %s) importada na empresa %s: %s a %s, livro %s, leiaute %d; "
                "%lld contas, %lld lançamentos, %lld partidas, %lld saldos, %lld saldos de resultado\n",
                qPrintable(r.header.name), qPrintable(r.header.cnpj), qPrintable(r.company),
                qPrintable(r.header.start.toString(QStringLiteral("dd/MM/yyyy"))),
                qPrintable(r.header.end.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(r.header.bookType),
                r.header.layout, r.accounts, r.entries, r.entryLines, r.balances, r.resultBalances);
    for (const QString& w : r.warnings) {
        std::printf("aviso: %s\n", qPrintable(w));
    }
    for (const QString& l : r.changedLinks) {
        std::printf("aviso: %s\n", qPrintable(l));
    }
    return 0;
}

int check(const ServerSettings& s)
{
    Database db(s.database);
    Schema::upgrade(db);
    // Only what these two checks find decides the exit status, 0 or 1; scripts can rely on it.
    QStringList problems = InvariantChecker::check(db);
    problems += InvariantChecker::checkAudit(db);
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

// One line of standard input; from a terminal without echo.
QString readSecret(const QString& prompt)
{
    // Piped input gets no prompt and no terminal changes, so passwords can also come from a
    // script.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The prompt goes to standard error and leaves standard output to results; the flush shows
        // it before the wait.
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards whatever was typed before echo went off, so it cannot slip into
        // the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        // Restored before the test for missing input, because the exception below would otherwise
        // leave the terminal without echo. The line feed replaces the unechoed Enter.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!got) {
        throw classlib::Exception(QStringLiteral("Senha não informada na entrada padrão."));
    }
    // Input with CRLF line ends leaves a '\r' after getline, which would become part of the
    // password.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromStdString(line);
}

// Adding, removing and listing can be combined in one run and happen in that order, so the list
// shows the result. Removing an unknown name ends the run with 1 before any listing.
int manageUsers(const ServerSettings& s)
{
    Database db(s.database);
    Schema::upgrade(db);
    if (!s.addUser.isEmpty()) {
        const QString password = readSecret(QStringLiteral("Senha de %1: ").arg(s.addUser));
        // The repeat is asked for only at a terminal, where typing is blind; piped input needs to
        // hold just one line.
        if (isatty(STDIN_FILENO) && readSecret(QStringLiteral("Repita a senha: ")) != password) {
            throw classlib::Exception(QStringLiteral("As senhas não conferem; nada foi gravado."));
        }
        Users::add(db, s.addUser, password, s.companies, s.readOnly);
        std::printf("lalur-server: usuário %s gravado\n", qPrintable(s.addUser));
    }
    if (!s.removeUser.isEmpty()) {
        if (!Users::remove(db, s.removeUser)) {
            std::fprintf(stderr, "lalur-server: usuário %s não cadastrado\n", qPrintable(s.removeUser));
            return 1;
        }
        std::printf("lalur-server: usuário %s removido\n", qPrintable(s.removeUser));
    }
    if (s.listUsers) {
        for (const Users::Entry& u : Users::list(db)) {
            std::printf("%s\t%s\t%s\n", qPrintable(u.name), qPrintable(u.companies),
                        u.readOnly ? "somente leitura" : "leitura e gravação");
        }
    }
    return 0;
}

int printAudit(const ServerSettings& s)
{
    Database db(s.database);
    Schema::upgrade(db);
    AuditFilter filter{s.auditCompany, s.auditSince, s.auditKey};
    // A numeric key is put in numberText's form, so 12.0 filters as "12"; any other key is used as
    // given.
    if (const auto n = values::number(s.auditKey)) {
        filter.key = values::numberText(*n);
    }
    for (const QString& line : Audit::print(db, filter)) {
        std::printf("%s\n", qPrintable(line));
    }
    return 0;
}

// Prepares the database, checks that the requested address may be served, then listens and stays
// in the event loop. Returns 2 when a requirement for starting is not met.
int serve(QCoreApplication& app, const ServerSettings& s)
{
    bool hasUsers = false;
    rpc::ServerOptions options;
    {
        // This connection lives only in this block: it must be closed before the workers open
        // theirs, since workerCount leaves it out of its sum.
        Database db(s.database);
        Schema::upgrade(db);
        hasUsers = Users::any(db);
        QString note;
        // The count also sets the throttle below, a quarter of the workers but at least one: 8
        // give 2, while 3 give 0, raised to 1.
        options.workers = workerCount(db, s.workers, &note);
        // Logins held back after failures wait on a worker: one address never takes most of them.
        LoginThrottle::setMaxWaiting(qMax(1, options.workers / 4));
        if (!note.isEmpty()) {
            std::fprintf(stderr, "lalur-server: %s\n", qPrintable(note));
        }
    }
    options.address = s.listen;
    options.port = s.port;
    options.limits = s.limits;
    // Without a certificate options.tls stays unset, which the address check below accepts for
    // loopback only.
    if (!s.tlsCert.isEmpty()) {
        QString error;
        options.tls = rpc::serverTlsConfiguration(s.tlsCert, s.tlsKey, &error);
        if (!options.tls) {
            std::fprintf(stderr, "lalur-server: TLS: %s\n", qPrintable(error));
            return 2;
        }
    }
    // Beyond this machine every connection must be encrypted and belong to a user.
    if (!s.listen.isLoopback() && (!options.tls || !hasUsers)) {
        // Everything lacking is collected first, so one run names both requirements; the "m" in
        // the message makes the Portuguese verb plural.
        QStringList missing;
        if (!options.tls) {
            missing << QStringLiteral("TLS (--tls-cert e --tls-key)");
        }
        if (!hasUsers) {
            missing << QStringLiteral("usuários no banco de dados (--add-user)");
        }
        std::fprintf(stderr, "lalur-server: para escutar em %s, fora da máquina local, falta%s %s.\n",
                     qPrintable(s.listen.toString()), missing.size() > 1 ? "m" : "",
                     qPrintable(missing.join(QStringLiteral(" e "))));
        return 2;
    }
    // The worker factory captures its own copy of the settings and does not depend on the caller's
    // object.
    const DatabaseSettings dbSettings = s.database;
    rpc::RpcServer rpcServer(
        options,
        [](rpc::ServerWorker& worker, const rpc::OpenRequest& open) {
            auto session = std::make_unique<LalurSession>();
            // The static_cast holds because the factory passed below creates nothing but
            // LalurWorker objects; change both together.
            session->login(static_cast<LalurWorker&>(worker), open);
            return std::unique_ptr<rpc::ServerSession>(std::move(session));
        },
        [dbSettings] { return std::make_unique<LalurWorker>(dbSettings); });
    if (!rpcServer.listen()) {
        std::fprintf(stderr, "lalur-server: não foi possível iniciar em %s:%u: %s\n", qPrintable(s.listen.toString()),
                     unsigned(s.port), qPrintable(rpcServer.errorString()));
        return 2;
    }
    std::printf("lalur-server listening on %s:%u\n", qPrintable(s.listen.toString()), unsigned(rpcServer.port()));
    // Standard output to a pipe or file is buffered in blocks, so without the flush a program
    // waiting for this line might not see it while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}

} // namespace

// Picks one command from the settings and returns its exit status. The tests run in order and the
// first match wins, so --check given with --audit only checks; with no command the server starts.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // Inside the try, so that bad arguments are reported in the same way as failures of the
        // commands.
        const ServerSettings s = ServerSettings::fromArguments(app.arguments());
        if (s.help) {
            std::printf("%s\n", qPrintable(ServerSettings::usageText()));
            return 0;
        }
        if (s.initDemo) {
            return initDemo(s);
        }
        if (!s.importEcd.isEmpty()) {
            return importEcd(s);
        }
        if (s.check) {
            return check(s);
        }
        if (!s.addUser.isEmpty() || !s.removeUser.isEmpty() || s.listUsers) {
            return manageUsers(s);
        }
        if (s.audit) {
            return printAudit(s);
        }
        if (!s.backupFile.isEmpty()) {
            return backupCommand(s);
        }
        if (!s.restoreFile.isEmpty()) {
            return restoreCommand(s);
        }
        if (!s.copyTo.isEmpty()) {
            return copyToCommand(s);
        }
        return serve(app, s);
    } catch (const InvalidUserName& e) {
        // Handlers are tried in order, so this one must stay ahead of std::exception to keep its
        // own message and status 2.
        std::fprintf(stderr, "lalur-server: %s Nada foi gravado.\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lalur-server: %s\n", e.what());
        return 1;
    }
}

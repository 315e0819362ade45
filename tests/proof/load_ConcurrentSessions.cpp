// Scripted users against one server process for a bounded time: sixteen on each database and
// set-up, and five hundred on a PostgreSQL that admits a hundred connections, so the server's
// workers, not its clients, hold the database connections.
#include "DataPacket.h"
#include "Layouts.h"
#include "LoadClient.h"
#include "NetConnection.h"
#include "PrivatePostgres.h"
#include "ProofData.h"
#include "TestCertificate.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Puts many scripted clients on their own threads against one server, lets them work for a set
// time, then stops them and examines what they left. The first kContenders clients share two
// adjustments and so run into each other's edits, while the others get no shared rows. The case
// name decides the database and whether clients log in over TLS, all of it arranged before the
// first connection. Counters are added up only after the threads have ended, and the stored data
// is checked last, when no client is writing.
constexpr int kContenders = 8;

// The name is more than a label: the prefix "postgresql" selects the database, and the suffix
// "_users_tls" turns on logins and TLS. So postgresql_500_clients runs on PostgreSQL without
// users, and renaming a case can change its set-up.
struct LoadCase {
    const char* name;
    int clients;
};

// GoogleTest finds this by its name and the argument's namespace, and prints "sqlite (16 clients)"
// where it would otherwise show the bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.clients << " clients)";
}

// A positive LALUR_LOAD_SECONDS wins. Unset, unreadable, zero or negative values fall through to
// LALUR_LONG, which gives 30 seconds when it is exactly "1" and 3 otherwise.
double loadSeconds()
{
    bool ok = false;
    const double asked = qEnvironmentVariable("LALUR_LOAD_SECONDS").toDouble(&ok);
    if (ok && asked > 0) {
        return asked;
    }
    return qEnvironmentVariable("LALUR_LONG") == QLatin1String("1") ? 30.0 : 3.0;
}

class LoadTest : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override
    {
        const QString param = QString::fromLatin1(GetParam().name);
        if (param.startsWith(QLatin1String("postgresql"))) {
            // Twelve hex digits of a new UUID keep the database names of separate cases and runs
            // apart.
            database = PrivatePostgres::freshDatabase(
                QStringLiteral("load_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
            if (database.isEmpty()) {
                GTEST_SKIP() << "PostgreSQL is not available";
            }
        }
        // An office set-up: every client logs in over TLS.
        if (param.endsWith(QLatin1String("_users_tls"))) {
            // Has to come before the start, because the server receives the certificate and key
            // files as command-line arguments.
            certificate = std::make_unique<testsupport::TestCertificate>();
            server.setExtraArguments({QStringLiteral("--tls-cert"), certificate->certFile(),
                                      QStringLiteral("--tls-key"), certificate->keyFile()});
        }
        server.start(true, database);
        // For SQLite the name was still empty, so the server is asked where its data is; the final
        // checks need this path.
        database = server.databasePath();
        if (certificate) {
            server.addUser(QStringLiteral("carga"), QStringLiteral("senha-de-carga"), QStringLiteral("01"));
            // Must be set before contestedRows opens the first connection, or that client would
            // try plain TCP without a user.
            proof::setClientAccess(
                {QStringLiteral("carga"), QStringLiteral("senha-de-carga"), certificate->certFile()});
        }
    }

    // The access settings outlive the fixture, so they are cleared here; a later case without TLS
    // would otherwise still try to log in with them.
    void TearDown() override { proof::setClientAccess({}); }

    // Adjustments of no relationship that every contender edits.
    QVector<double> contestedRows()
    {
        rpc::TNetConnection net;
        proof::openClient(net, server.port());
        QVector<double> out;
        for (int i = 0; i < 2; ++i) {
            const double nr = net.call(QStringLiteral("getProximoCodigo"), {}).toDouble();
            // The two rows differ in number and date: 1 July for i = 0 and 2 July for i = 1.
            const auto row = proof::adjustmentRow(nr, QStringLiteral("4"), QStringLiteral("A"), QStringLiteral("I"),
                                                  proof::day(7, 1 + i), QStringLiteral("Disputada"), 10.0, {});
            net.call(QStringLiteral("setLancamento"),
                     {QVariant::fromValue(proof::insertDelta(server::layouts::lancParteA(), {row}))});
            out << nr;
        }
        return out;
    }

    // Declared before the server and therefore destroyed after it, so the certificate object lasts
    // as long as the server that was given its files.
    std::unique_ptr<testsupport::TestCertificate> certificate;
    testsupport::TestServer server;
    QString database;
};

TEST_P(LoadTest, SessionsKeepTheDataConsistentAndOnlyConflictsAreRefused)
{
    const int kClients = GetParam().clients;
    const QVector<double> contested = contestedRows();
    // Shared by all clients and declared before them, so it outlives every thread that reads it.
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        // With 16 clients, numbers 0 to 7 contend and 8 to 15 do not; with 500 there are still
        // only 8 contenders.
        clients.push_back(
            std::make_unique<LoadClient>(server.port(), i, i < kContenders ? contested : QVector<double>{}, stop));
    }
    const double seconds = loadSeconds();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (auto& c : clients) {
        // The thread refers to the element inside the vector, so clients must not grow or shrink
        // until the threads are joined.
        threads.emplace_back([&c] { c->run(); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    // Every client makes one whole session at least, however many there are.
    while (clock.elapsed() < 240000 && std::any_of(clients.begin(), clients.end(), [](const auto& c) {
               // A client that has ended is not waited for, so a failed one cannot hold the test
               // up to the limit. The 240 seconds count from the start of the clock and include
               // the load time.
               return c->sessionsDone() == 0 && !c->ended();
           })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Set before joining, since the joins wait for clients that run until told to stop. After the
    // joins the counters can be read without a lock.
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    // Taken after the joins, so the rates also cover the time the last sessions needed beyond the
    // requested seconds.
    const double elapsed = clock.nsecsElapsed() / 1e9;

    LoadClient::Stats total;
    for (auto& c : clients) {
        total.calls += c->stats().calls;
        total.sessions += c->stats().sessions;
        total.conflicts += c->stats().conflicts;
        total.errors << c->stats().errors;
    }
    std::printf("[load] driver=%s clients=%d seconds=%.1f calls=%lld sessions=%lld conflicts=%lld "
                "calls_per_s=%.0f sessions_per_s=%.1f\n",
                GetParam().name, kClients, elapsed, total.calls, total.sessions, total.conflicts, total.calls / elapsed,
                total.sessions / elapsed);
    std::fflush(stdout);
    EXPECT_TRUE(total.errors.isEmpty()) << total.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(total.sessions, kClients);
    // Without a single conflict the run would say nothing about how competing edits are handled.
    EXPECT_GT(total.conflicts, 0) << "the contenders never met the conflict refusal";

    for (auto& c : clients) {
        // Waits until all threads are joined, so no client compares its data while another is
        // still changing it.
        c->verify();
        EXPECT_TRUE(c->stats().errors.isEmpty()) << c->stats().errors.join(QLatin1Char('\n')).toStdString();
    }
    const QStringList violations = proof::invariantViolations(database);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
    QString output;
    // The command is run as well as the direct check above, so its exit code is tested on the same
    // data.
    EXPECT_EQ(proof::checkCommand(database, &output), 0) << output.toStdString();
}

// Both databases run with and without users at 16 clients; the large case is for PostgreSQL alone.
INSTANTIATE_TEST_SUITE_P(Drivers, LoadTest,
                         ::testing::Values(LoadCase{"sqlite", 16}, LoadCase{"postgresql", 16},
                                           LoadCase{"sqlite_users_tls", 16}, LoadCase{"postgresql_users_tls", 16},
                                           LoadCase{"postgresql_500_clients", 500}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A register's whole copies: a backup taken while users work, its restore, and the move of a
// desktop's SQLite register to PostgreSQL.
#include "Database.h"
#include "Layouts.h"
#include "LoadClient.h"
#include "NetConnection.h"
#include "PrivatePostgres.h"
#include "ProofData.h"
#include "RpcError.h"
#include "TestPaths.h"
#include "TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Twelve hex digits of a random UUID follow the prefix, so repeated or parallel runs get different
// databases. The callers take an empty result to mean that PostgreSQL is not available and skip
// the test.
QString freshPostgres(const char* prefix)
{
    return PrivatePostgres::freshDatabase(
        QStringLiteral("%1_%2").arg(QLatin1String(prefix), QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

// lalur-server with these arguments; the exit code, what it printed in *out.
int tool(const QStringList& arguments, QString* out)
{
    QProcess p;
    // Messages and errors end up in one stream, so a test can look for a text in *out whichever
    // channel it was printed on.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(testsupport::serverBinary()), arguments);
    // Four minutes at most. A crash is treated like a timeout: the -1 returned equals neither of
    // the exit codes the tests expect, 0 and 1.
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        // Waits for the killed process to be gone, so that QProcess is not destroyed while its
        // child still runs.
        p.waitForFinished();
        *out = QStringLiteral("did not finish");
        return -1;
    }
    *out = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// Opens the database itself through the server's own class, not over a server's port, so the same
// statement works on a SQLite file and on PostgreSQL, with or without a server running.
qint64 count(const QString& database, const QString& sql, const QVariantList& binds = {})
{
    server::DatabaseSettings settings;
    settings.database = database;
    server::Database db(settings);
    return db.scalar(sql, binds).toLongLong();
}

// Adjustments written one by one, never changed again: the numbers acknowledged so far.
class Writer {
public:
    explicit Writer(quint16 port) : m_port(port) {}
    // Runs in a thread of its own, with a connection made there. The flag is read only between
    // writes, so a write once begun is also recorded before the thread ends.
    void run(const std::atomic<bool>& stop)
    {
        rpc::TNetConnection net;
        proof::openClient(net, m_port);
        for (int i = 0; !stop.load(); ++i) {
            const double nr = net.call(QStringLiteral("getProximoCodigo"), {}).toDouble();
            // The day goes from 1 to 28 and round again: i = 27 gives 28, i = 28 gives 1. The
            // amount, 1.0 + i, differs from write to write.
            const auto row =
                proof::adjustmentRow(nr, QStringLiteral("4"), QStringLiteral("A"), QStringLiteral("I"),
                                     proof::day(3, 1 + i % 28), QStringLiteral("Gravado antes da cópia"), 1.0 + i, {});
            net.call(QStringLiteral("setLancamento"),
                     {QVariant::fromValue(proof::insertDelta(server::layouts::lancParteA(), {row}))});
            // The number is recorded only once the call has returned. Recorded earlier, it could
            // stand for a write still under way when the backup begins, and the test would demand
            // a row the backup need not hold.
            std::lock_guard lock(m_mutex);
            m_acknowledged << nr;
        }
    }
    // Hands out a copy taken under the lock, so the caller can walk through it while the writer
    // goes on appending.
    QList<double> acknowledged()
    {
        std::lock_guard lock(m_mutex);
        return m_acknowledged;
    }

private:
    quint16 m_port;
    // Guards m_acknowledged, which the writer's thread appends to while the test's thread reads
    // it.
    std::mutex m_mutex;
    QList<double> m_acknowledged;
};

// Runs each test once per driver; the parameter is the driver's name, compared as text.
class RegisterCopyTest : public ::testing::TestWithParam<const char*> {
protected:
    // A new empty database of the parameter's kind.
    QString emptyDatabase(const char* prefix)
    {
        if (QLatin1String(GetParam()) == QLatin1String("postgresql")) {
            return freshPostgres(prefix);
        }
        // Only a path, nothing is created here. The same prefix gives the same file, so a test
        // that needs two databases must pass two prefixes.
        return dir.filePath(QStringLiteral("%1.db").arg(QLatin1String(prefix)));
    }
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so emptyDatabase is not reached
        // without a PostgreSQL to create it in.
        if (QLatin1String(GetParam()) == QLatin1String("postgresql") && PrivatePostgres::url().isEmpty()) {
            GTEST_SKIP() << "PostgreSQL is not available";
        }
    }
    QTemporaryDir dir;
};

} // namespace

// Only numbers acknowledged before the backup starts are looked for afterwards. Writes made while
// it runs may fall on either side of its snapshot, so nothing is claimed about them.
TEST_P(RegisterCopyTest, ABackupTakenDuringLoadRestoresEveryWriteAcknowledgedBeforeIt)
{
    testsupport::TestServer server;
    server.start(true, emptyDatabase("origem"));
    std::atomic<bool> stop{false};
    Writer writer(server.port());
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<LoadClient>(server.port(), i, QVector<double>{}, stop));
    }
    std::vector<std::thread> threads;
    threads.emplace_back([&] { writer.run(stop); });
    // The vector of clients is complete before the first thread starts and does not grow again, so
    // the references the lambdas capture stay valid until the join.
    for (auto& c : clients) {
        threads.emplace_back([&c] { c->run(); });
    }
    // Users at work: some writes acknowledged (however busy the machine), then the backup.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Up to 600 waits of 100 ms, a minute in all, for five acknowledged writes; a fast machine
    // leaves at the first look.
    for (int i = 0; i < 600 && writer.acknowledged().size() < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Must come before the backup is started: a list read later could hold writes the backup
    // rightly lacks.
    const QList<double> before = writer.acknowledged();
    const QString backup = dir.filePath(QStringLiteral("copia.lalur"));
    QString out;
    const int backedUp =
        tool({QStringLiteral("--database"), server.databasePath(), QStringLiteral("--backup"), backup}, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The threads are stopped and joined before the first ASSERT. A failed ASSERT returns from the
    // function, and destroying a thread that is still joinable would end the whole test program.
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    ASSERT_EQ(backedUp, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("cópia de segurança gravada"))) << out.toStdString();
    // With an empty list the loop over the restored rows would pass without checking anything.
    ASSERT_FALSE(before.isEmpty());
    for (auto& c : clients) {
        EXPECT_TRUE(c->stats().errors.isEmpty()) << c->stats().errors.join(QLatin1Char('\n')).toStdString();
    }

    const QString target = emptyDatabase("restaurado");
    ASSERT_EQ(tool({QStringLiteral("--database"), target, QStringLiteral("--restore"), backup}, &out), 0)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("nenhuma inconsistência"))) << out.toStdString();
    for (double nr : before) {
        // Exactly one: 0 would be a lost write, 2 a row restored twice.
        EXPECT_EQ(count(target, QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nr}), 1)
            << "adjustment " << nr << " was acknowledged before the backup began";
    }
    EXPECT_EQ(proof::checkCommand(target, &out), 0) << out.toStdString();

    // A register that holds anything is never restored over.
    EXPECT_EQ(tool({QStringLiteral("--database"), server.databasePath(), QStringLiteral("--restore"), backup}, &out),
              1);
    EXPECT_TRUE(out.contains(QStringLiteral("não está vazio"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("LANCPARTEA: "))) << out.toStdString();
}

// The driver's name becomes the end of the test's name, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Drivers, RegisterCopyTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// A desktop's register, with its users and audit trail, moved to PostgreSQL.
TEST(CopyToPostgres, MovesEveryTableInOneTransactionAndChecksTheTarget)
{
    const QString target = freshPostgres("destino");
    if (target.isEmpty()) {
        GTEST_SKIP() << "PostgreSQL is not available";
    }
    testsupport::TestServer desktop;
    desktop.start(true);
    desktop.addUser(QStringLiteral("ana"), QStringLiteral("segredo"), QStringLiteral("01"));
    // Stopped before the copy, so nothing changes the source between the copy and the counts
    // compared below.
    desktop.stop();
    const QString source = desktop.databasePath();
    QString out;
    ASSERT_EQ(tool({QStringLiteral("--database"), source, QStringLiteral("--copy-to"), target}, &out), 0)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("linhas e somas de cada tabela iguais"))) << out.toStdString();
    for (const char* table : {"USUARIO", "AUDITORIA", "LANCCONTABIL", "LANCPARTEA", "SEQUENCIA"}) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table));
        EXPECT_EQ(count(target, sql), count(source, sql)) << table;
    }
    // The audit trail goes on numbering after the copied rows.
    testsupport::TestServer office;
    office.start(false, target);
    rpc::TNetConnection net;
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Port = office.port();
    // This user was added on the desktop only. A call accepted with the same password shows that
    // the users came across with working passwords.
    net.User = QStringLiteral("ana");
    net.Password = QStringLiteral("segredo");
    EXPECT_NO_THROW(net.call(QStringLiteral("getProximoCodigo"), {}));
    net.Close();
    office.stop();

    // The target is now full, so the same command must be refused with exit code 1.
    ASSERT_EQ(tool({QStringLiteral("--database"), source, QStringLiteral("--copy-to"), target}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("não está vazio"))) << out.toStdString();
}

TEST(CopyToPostgres, AKilledCopyLeavesTheTargetEmpty)
{
    const QString target = freshPostgres("morto");
    if (target.isEmpty()) {
        GTEST_SKIP() << "PostgreSQL is not available";
    }
    testsupport::TestServer desktop;
    desktop.start(true);
    desktop.stop();
    const QString source = desktop.databasePath();
    // Enough ledger rows that the copy is still going when it is killed.
    testsupport::query(source,
                       QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 30000) "
                                      "INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, "
                                      "CDCONTCTBL, DSHISTLANC, VRLANCAMENT, ID) SELECT '02', 'C' || k, '1', 46000, "
                                      "'4.1.1.01.0004', 'Carga', 1.0, 'DB' FROM n"),
                       {}, testsupport::Access::Write);

    // Started directly and not through tool(), which would wait for the end; this copy has to be
    // killed midway.
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QString::fromUtf8(testsupport::serverBinary()),
               {QStringLiteral("--database"), source, QStringLiteral("--copy-to"), target});
    QByteArray seen;
    // The output is gathered in seen because the message may arrive in pieces. The loop also ends
    // when 30 seconds bring nothing new or the process exits, and the assertion after it tells
    // these apart from success.
    while (!seen.contains("copiando LANCCONTABIL") && copy.waitForReadyRead(30000)) {
        seen += copy.readAll();
    }
    ASSERT_TRUE(seen.contains("copiando LANCCONTABIL")) << seen.toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A copy that had already finished would leave its tables in place, and the count below would
    // then say nothing about a kill.
    ASSERT_EQ(copy.state(), QProcess::Running) << "the copy ended before it could be killed";
    copy.kill(); // SIGKILL
    copy.waitForFinished(10000);

    // Counts tables and not rows: PostgreSQL undoes CREATE TABLE with its transaction, so even
    // empty tables would show that something had been committed early.
    const qint64 tables = count(target, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                                       "table_schema = current_schema()"));
    EXPECT_EQ(tables, 0) << "the killed copy left tables behind";
    // And the target is still one a copy may go to.
    QString out;
    EXPECT_EQ(tool({QStringLiteral("--database"), source, QStringLiteral("--copy-to"), target}, &out), 0)
        << out.toStdString();
}

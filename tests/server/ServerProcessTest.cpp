// The real lalur-server process on loopback, called through the client connection.
#include "Database.h"
#include "Layouts.h"
#include "NetConnection.h"
#include "RpcError.h"
#include "StoreFixture.h"
#include "TestPaths.h"
#include "TestServer.h"
#include "Values.h"

#include <QDate>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using classlib::TDataPacket;
using classlib::TDelta;
using classlib::TDeltaRow;

namespace {

// GoogleTest makes a new fixture object for each TEST_F, so the server member is not shared
// between tests. The data a test writes through one client is seen by the other clients of that
// same test.
class ServerProcess : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // Takes the port from the running server at the moment of the call, so SetUp must have started
    // the server first. The object returned is only configured: the tests go straight to call()
    // with no separate step to open it.
    std::unique_ptr<rpc::TNetConnection> client()
    {
        auto c = std::make_unique<rpc::TNetConnection>();
        c->ServerName = QStringLiteral("FSC41500.rdmLalurA");
        c->Port = server.port();
        return c;
    }

    static QDate date(int month, int day) { return QDate(QDate::currentDate().year(), month, day); }

    testsupport::TestServer server;
};

// Gives 0 when the call is accepted, so a table of expected error codes also catches a call that
// should have failed. Exceptions other than RpcError pass through and fail the test. The arguments
// are a copy, so values written back by the call are not seen by the caller.
int callError(rpc::TNetConnection& c, const QString& method, QVariantList args)
{
    try {
        c.call(method, args);
    } catch (const rpc::RpcError& e) {
        return e.code();
    }
    return 0;
}

} // namespace

TEST_F(ServerProcess, LoadsTheDemoSelection)
{
    auto c = client();
    const QVariantList r =
        c->call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), date(1, 1), date(12, 31), QStringLiteral("I")})
            .toList();
    // An ASSERT, because the at(0) and at(1) below need both elements: the adjustments first, the
    // tax table second.
    ASSERT_EQ(r.size(), 2);
    const TDataPacket adj = r.at(0).value<TDataPacket>();
    EXPECT_EQ(adj.fields(), server::layouts::lancParteA());
    EXPECT_EQ(adj.rows().size(), 8);
    EXPECT_EQ(r.at(1).value<TDataPacket>().rows().size(), 30);
    // An unknown tax letter is no RPC error. The call returns normally and element 0 holds a text
    // naming the field in place of a packet, so a caller must look at the type before it reads
    // rows.
    const QVariantList bad =
        c->call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), date(1, 1), date(12, 31), QStringLiteral("Z")})
            .toList();
    EXPECT_TRUE(bad.at(0).toString().contains(QStringLiteral("Tributo")));
    const QVariantList detail = c->call(QStringLiteral("getContasLancParteA"), {6.0}).toList();
    EXPECT_EQ(detail.at(0).value<TDataPacket>().rows().size(), 2);
}

TEST_F(ServerProcess, WrongArgumentsAndUnknownMethodsAreClearErrors)
{
    auto c = client();
    // Most of these fail on the number or type of the arguments. The setTabelas case has two
    // arguments of the right types and fails on the value "7", so its code is ServerRefusal and
    // not InvalidParams.
    struct Case {
        const char* method;
        QVariantList args;
        int code;
    } cases[] = {
        {"GetLancParteA", {QStringLiteral("01"), date(1, 1)}, rpc::InvalidParams},
        {"GetLancParteA",
         {QStringLiteral("01"), QStringLiteral("ontem"), date(1, 1), QStringLiteral("I")},
         rpc::InvalidParams},
        {"getContasLancParteA", {QStringLiteral("seis")}, rpc::InvalidParams},
        {"setLancamento", {true}, rpc::InvalidParams},
        {"getProximoCodigo", {1.0}, rpc::InvalidParams},
        {"setTabelas",
         {QVariant::fromValue(TDataPacket(server::layouts::tabelaImportada())), QStringLiteral("7")},
         rpc::ServerRefusal},
        {"ApagaTudo", {}, rpc::MethodNotFound},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(callError(*c, QString::fromLatin1(k.method), k.args), k.code) << k.method;
    }
}

// A date travels as {"$date": ...}: a day count, a bare text or a number beyond the range is
// refused with the argument's position, and nothing comes back through a by-reference date.
TEST_F(ServerProcess, DateArgumentsAreDecodedStrictly)
{
    auto c = client();
    const QString company = QStringLiteral("01");
    const QString account = QStringLiteral("1.1.1.01.0001");
    struct Case {
        const char* method;
        QVariantList args;
        // Positions count from 1: in the first case the bad value 46023.0 is args.at(1), and the
        // message must say "argumento 2".
        const char* position;
    } cases[] = {
        {"GetLancParteA", {company, 46023.0, date(12, 31), QStringLiteral("I")}, "argumento 2"},
        {"GetLancParteA", {company, date(1, 1), QStringLiteral("2026-12-31"), QStringLiteral("I")}, "argumento 3"},
        {"getPesqLancCont", {company, date(6, 30).toString(Qt::ISODate), account}, "argumento 2"},
        {"getLancContAut", {company, account, -1e308, date(12, 31)}, "argumento 3"},
        {"getLancContAut", {company, account, date(1, 1), QVariant()}, "argumento 4"},
        {"getContasLancParteA", {1e17}, "argumento 1"},
        {"ExcluiLancLalur", {-1e308}, "argumento 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        // A working copy, because call() can write by-reference values into the list it is given.
        // k.args stays untouched for the comparison after the call.
        QVariantList args = k.args;
        try {
            c->call(QString::fromLatin1(k.method), args);
            // Reached only when the call returned without throwing, which for these cases is the
            // failure.
            ADD_FAILURE() << "accepted";
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::InvalidParams);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(k.position))) << e.what();
        }
        EXPECT_EQ(args, k.args);
    }
    // The same method that was refused above, now with real dates in both places. This shows that
    // the refusals came from the values and not from the method, and that an accepted by-reference
    // date returns as a date.
    QVariantList args{company, account, date(1, 1), date(1, 31)};
    EXPECT_NO_THROW(c->call(QStringLiteral("getLancContAut"), args));
    EXPECT_EQ(args.at(2).toDate(), date(1, 1));
    EXPECT_NO_THROW(c->call(QStringLiteral("getPesqLancCont"), {company, date(3, 2), account}));
}

TEST(ServerCommandLine, HelpPrintsTheUsageAndAnUnknownOptionIsRefused)
{
    // An empty out or err means that the stream must stay empty, not that its content is of no
    // interest.
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* out; // start of stdout
        const char* err; // start of stderr
    } cases[] = {
        {"--help", {QStringLiteral("--help")}, 0, "uso: lalur-server ", ""},
        {"-h", {QStringLiteral("-h")}, 0, "uso: lalur-server ", ""},
        {"unknown", {QStringLiteral("--ajuda")}, 1, "", "lalur-server: Opção desconhecida: ajuda\nuso: lalur-server "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.start(QString::fromLocal8Bit(testsupport::serverBinary()), c.args);
        // With these options the program has to end by itself. If it went on to serve, the wait
        // would give up after 30 seconds and the ASSERT would leave the test before the exit code
        // is read.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The first character picks the check: "uso: ..." is compared as a prefix, while ""
        // demands an empty stream. The second branch is needed because startsWith("") is true for
        // any text.
        EXPECT_TRUE(*c.out ? out.startsWith(QString::fromUtf8(c.out)) : out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(*c.err ? err.startsWith(QString::fromUtf8(c.err)) : err.isEmpty()) << err.toStdString();
    }
}

TEST_F(ServerProcess, MalformedLineClosesOnlyThatConnection)
{
    // This connection is used before the malformed line arrives, so the last call of the test is
    // made on one that was already in use.
    auto good = client();
    EXPECT_TRUE(good->call(QStringLiteral("ValidaLancCont"),
                           {QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("1")})
                    .toBool());
    // A plain socket, so the test can send bytes that are not a valid request. The newline ends
    // the line, so the server has a complete but unparsable message to answer.
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write("{not json\n");
    // No event loop runs in the test, so the socket sends and receives inside these blocking
    // waits. Their results are not checked: a missing answer leaves readAll() empty and fails the
    // next check.
    raw.waitForBytesWritten(5000);
    raw.waitForReadyRead(5000);
    // -32700 is the JSON-RPC code for a parse error.
    EXPECT_TRUE(raw.readAll().contains("-32700"));
    EXPECT_TRUE(good->call(QStringLiteral("ValidaLancCont"),
                           {QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("2")})
                    .toBool());
}

TEST_F(ServerProcess, ByReferenceArgumentsComeBack)
{
    auto c = client();
    // The list is a named variable so that elements 2 and 3, the period's dates, can be read again
    // after the call.
    QVariantList args{QStringLiteral("01"), QStringLiteral("4.1.1.01.0004"), date(1, 1), date(3, 31)};
    const TDataPacket p = c->call(QStringLiteral("getLancContAut"), args).value<TDataPacket>();
    EXPECT_EQ(p.fields(), server::layouts::replicacao());
    EXPECT_FALSE(p.isEmpty());
    EXPECT_EQ(args.at(2).toDate(), date(1, 1));
    EXPECT_EQ(args.at(3).toDate(), date(3, 31));

    // Here the by-reference argument is the last one, a text. The account goes in as 2.1.1.02.0003
    // and must come back with the same value.
    QVariantList saldo{QStringLiteral("01"), 1.0, QStringLiteral("S"), QStringLiteral("2.1.1.02.0003")};
    EXPECT_TRUE(c->call(QStringLiteral("AtualizaSaldoParteB"), saldo).toBool());
    EXPECT_EQ(saldo.at(3).toString(), QStringLiteral("2.1.1.02.0003"));
}

TEST_F(ServerProcess, SecondClientsStaleChangeIsRefused)
{
    auto first = client();
    auto second = client();
    const double nr = first->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    // The row as both clients know it, with amount 10. Each of the two later changes names it as
    // its original.
    const auto row = adjustmentRow(nr, QStringLiteral("4"), 10.0);
    first->call(QStringLiteral("setLancamento"),
                {QVariant::fromValue(insertDelta(server::layouts::lancParteA(), {row}))});
    auto edited = row;
    // Element 7 of an adjustment row is its amount.
    edited[7] = 20.0;
    first->call(
        QStringLiteral("setLancamento"),
        {QVariant::fromValue(TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, row, edited}}))});
    // By now the stored amount is 20, but this change still gives 10 as the original. The server
    // must refuse it and not overwrite the first client's 20 with 30.
    auto other = row;
    other[7] = 30.0;
    try {
        second->call(QStringLiteral("setLancamento"),
                     {QVariant::fromValue(
                         TDelta(server::layouts::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, row, other}}))});
        ADD_FAILURE() << "stale change accepted";
    } catch (const rpc::RpcError& e) {
        EXPECT_EQ(e.code(), rpc::ServerRefusal);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("foi alterado ou excluído por outro usuário"))) << e.what();
    }
}

TEST_F(ServerProcess, ConcurrentClientsDrawDistinctNumbers)
{
    // Sized before the threads start, so the outer vector never grows while they run and each
    // thread appends to its own list.
    QVector<QVector<double>> drawn(8);
    std::vector<std::thread> threads;
    // Read once here and copied into the threads, so they do not touch the fixture's server
    // object. Each one also builds its own connection instead of sharing one.
    const quint16 port = server.port();
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&drawn, t, port] {
            rpc::TNetConnection c;
            c.ServerName = QStringLiteral("FSC41500.rdmLalurA");
            c.Port = port;
            for (int i = 0; i < 25; ++i) {
                drawn[t].append(c.call(QStringLiteral("getProximoCodigoConta"), {}).toDouble());
            }
        });
    }
    // The lists may be read only after every thread has ended, and destroying a std::thread that
    // was not joined would terminate the program.
    for (auto& th : threads) {
        th.join();
    }
    QSet<double> all;
    for (const auto& list : drawn) {
        for (double v : list) {
            all.insert(v);
        }
    }
    // A number drawn twice collapses in the set, so anything below 200 means a duplicate.
    EXPECT_EQ(all.size(), 8 * 25);
}

TEST_F(ServerProcess, AcceptedChangesSurviveAKill)
{
    auto c = client();
    const double nr = c->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    c->call(QStringLiteral("setLancamento"),
            {QVariant::fromValue(
                insertDelta(server::layouts::lancParteA(),
                            {adjustmentRow(nr, QStringLiteral("1"), 500.0, QStringLiteral("1.2.1.01.0002"))}))});
    // Comes after the insert because it works from the stored adjustment.
    c->call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), nr});
    // The process is killed right after the last reply, so what the new process finds must already
    // have been stored when the calls returned.
    server.kill();
    server.restart();
    c = client(); // the old connection died with the process
    // 15 May is the day that adjustmentRow gives its rows. The one-day period leaves exactly the
    // new adjustment, and element 10 of its row is the adjustment's number.
    const QVariantList r =
        c->call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), date(5, 15), date(5, 15), QStringLiteral("I")})
            .toList();
    const TDataPacket adj = r.at(0).value<TDataPacket>();
    ASSERT_EQ(adj.rows().size(), 1);
    EXPECT_EQ(adj.rows().first().at(10).toDouble(), nr);
    // The number sequence must survive as well: a sequence that fell back would hand out nr or a
    // lower number again.
    EXPECT_GT(c->call(QStringLiteral("getProximoCodigo"), {}).toDouble(), nr);
}

// The checker program on a database left as the refused deletion and the infinite balance left
// it: the adjustment without its movement, the balance stored as infinity.
TEST(ServerCheck, ReportsAnAdjustmentWithoutItsMovementAndANonFiniteBalance)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("check.db"));
    // Runs the server program on the test database and returns its exit code. Both output streams
    // are merged, so the report is found whichever one it is written to. The check inside is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(testsupport::serverBinary()),
                args + QStringList{QStringLiteral("--database"), database});
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out) {
            *out = QString::fromUtf8(p.readAll());
        }
        return p.exitCode();
    };
    ASSERT_EQ(run({QStringLiteral("--init-demo")}, nullptr), 0);
    QString out;
    // The untouched demo data must pass first; otherwise the exit code 1 below would prove nothing
    // about the damage done here.
    EXPECT_EQ(run({QStringLiteral("--check")}, &out), 0) << out.toStdString();
    {
        // The block closes this connection before the checker program opens the same file.
        server::DatabaseSettings settings;
        settings.database = database;
        server::Database db(settings);
        db.run(QStringLiteral("DELETE FROM MOVPARTEB WHERE NRSEQLALURA = 2"));
        // 9e999 is beyond the range of a double, so SQLite stores infinity. Only the 'I' balance
        // is changed, which is why the expected message ends its key with I.
        db.run(QStringLiteral(
            "UPDATE SALDOPARTEB SET VRSALDO = 9e999 WHERE CDCONTCTBLB = '2.3.1.01.0003' AND IDTRIBUTO = 'I'"));
        db.run(QStringLiteral("UPDATE MOVPARTEB SET VRMOVIMENTO = 9e999 WHERE NRSEQLALURA = 3"));
    }
    EXPECT_EQ(run({QStringLiteral("--check")}, &out), 1);
    EXPECT_FALSE(out.contains(QStringLiteral("nenhuma inconsistência encontrada"))) << out.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("Lançamento 2 (relação 1, conta da parte B 2.1.1.02.0003) sem o seu movimento "
                                    "da parte B.")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("SALDOPARTEB 01 2.3.1.01.0003 I: VRSALDO = inf, valor não finito.")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("MOVPARTEB 3: VRMOVIMENTO = inf, valor não finito."))) << out.toStdString();
}

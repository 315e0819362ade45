// The client connection against a real server on loopback.
#include "NetConnection.h"
#include "TestSession.h"

#include <QDate>
#include <future>

using namespace rpctest;

namespace {

// Gives each test its own client, set up for the fixture's server but not yet connected, so a test
// can still change the settings before its first call.
class NetConnectionTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // The base must start the server first, since configure() reads its port.
        ServerFixture::SetUp();
        configure(net);
    }

    // Takes the connection as a parameter so that tests with several clients can set up their own.
    // It only fills in properties and does not connect.
    void configure(rpc::TNetConnection& c)
    {
        c.ServerName = QStringLiteral("FSC41500.rdmLalurA");
        c.Port = server->port();
        c.TimeoutMs = 10000;
    }

    // The RpcError a call raises (fails the test when it does not raise).
    static rpc::RpcError failure(const std::function<void()>& f)
    {
        // Only RpcError is caught; another exception type leaves the helper and fails the test
        // through the framework.
        try {
            f();
        } catch (const rpc::RpcError& e) {
            return e;
        }
        // ADD_FAILURE does not end the function, so a placeholder with code 0 is returned and the
        // caller's checks still run.
        ADD_FAILURE() << "no RpcError";
        return rpc::RpcError(0, {});
    }

    rpc::TNetConnection net;
};

TEST_F(NetConnectionTest, ConnectsOnDemandAndCallsByName)
{
    EXPECT_FALSE(net.Connected());
    // Nothing has opened the connection, so the call itself must do it.
    EXPECT_EQ(net.call(QStringLiteral("echo"), {QStringLiteral("Adição")}), QVariant(QStringLiteral("Adição")));
    EXPECT_TRUE(net.Connected());
    const QVariantList many{QStringLiteral("01"), QDate(2026, 1, 1), QDate(2026, 12, 31), QStringLiteral("I")};
    // Echo gives back a single argument as a plain value and several as a list; the dates must
    // return as equal QDate values.
    EXPECT_EQ(net.call(QStringLiteral("echo"), {many[0], many[1], many[2], many[3]}), QVariant(many));
}

TEST_F(NetConnectionTest, BeforeConnectRunsFirstAndMaySetTheAddress)
{
    // Port 0 is no usable address. The connection can succeed only if the handler runs before the
    // port is read.
    net.Port = 0;
    int calls = 0;
    net.BeforeConnect = [&](QObject* sender) {
        EXPECT_EQ(sender, &net);
        calls++;
        net.Port = server->port();
    };
    net.SetConnected(true);
    EXPECT_TRUE(net.Connected());
    EXPECT_EQ(calls, 1);
    // The connection is already open, so this call must not fire the handler again.
    net.call(QStringLiteral("echo"), {1});
    EXPECT_EQ(calls, 1);
}

TEST_F(NetConnectionTest, WritesByReferenceResultsBackIntoTheArguments)
{
    // A named list is needed here, because the call changes it: the element at index 3 goes from
    // "1.01" to "1.01-recalculado" and the others stay as they were.
    QVariantList args{QStringLiteral("01"), 12.0, QStringLiteral("S"), QStringLiteral("1.01")};
    EXPECT_EQ(net.call(QStringLiteral("AtualizaSaldoParteB"), args), QVariant(true));
    EXPECT_EQ(args,
              (QVariantList{QStringLiteral("01"), 12.0, QStringLiteral("S"), QStringLiteral("1.01-recalculado")}));
}

TEST_F(NetConnectionTest, RaisesServerErrorsWithTheirCodeAndText)
{
    const std::vector<std::tuple<const char*, int, QString>> cases = {
        {"refuse", rpc::ServerRefusal, QStringLiteral("Lançamento alterado por outro usuário")},
        {"boom", rpc::InternalError, QStringLiteral("Internal error: disco cheio")},
        {"GetNada", rpc::MethodNotFound, QStringLiteral("Method not found: GetNada")},
    };
    for (const auto& [method, code, text] : cases) {
        SCOPED_TRACE(method);
        const rpc::RpcError e = failure([&] { net.call(QString::fromLatin1(method), {}); });
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.Message(), text);
        EXPECT_TRUE(net.Connected()); // an error answer is not a transport failure
    }
    // The same connection still works after three errors. The integer 2 returns as 2.0, since
    // numbers come back from the wire as doubles.
    EXPECT_EQ(net.call(QStringLiteral("echo"), {2}), QVariant(2.0));
}

TEST_F(NetConnectionTest, ForeignModuleIsRefusedAtConnect)
{
    net.ServerName = QStringLiteral("FSC99999.rdmOutro");
    // The module name is checked when connecting, so the refusal arrives before any method is
    // called and leaves the client disconnected.
    const rpc::RpcError e = failure([&] { net.SetConnected(true); });
    EXPECT_EQ(e.code(), rpc::ServerRefusal);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FSC99999.rdmOutro")));
    EXPECT_FALSE(net.Connected());
}

TEST_F(NetConnectionTest, ReconnectsAfterTheServerComesBack)
{
    // Kept because the new server must listen where the client still points, and the old one is
    // about to be destroyed.
    const quint16 port = server->port();
    ASSERT_EQ(net.call(QStringLiteral("echo"), {1}), QVariant(1.0));
    server.reset();

    // The first call after the loss reports the broken connection and is not silently repeated;
    // the next one tries to connect again and gets a different message.
    const rpc::RpcError lost = failure([&] { net.call(QStringLiteral("echo"), {2}); });
    EXPECT_EQ(lost.code(), rpc::TransportError);
    // Portuguese throughout: the socket's own English wording is for the trace only.
    EXPECT_EQ(lost.Message(),
              QStringLiteral("Conexão com o servidor de aplicação perdida: o servidor encerrou a conexão"))
        << lost.what();
    EXPECT_FALSE(net.Connected());

    const rpc::RpcError refused = failure([&] { net.call(QStringLiteral("echo"), {3}); });
    EXPECT_EQ(refused.Message(),
              QStringLiteral(
                  "Não foi possível conectar ao servidor de aplicação em 127.0.0.1:%1: o servidor recusou a conexão")
                  .arg(port))
        << refused.what();

    // Same port and same client object: the next call must reconnect without an explicit open.
    start(port);
    EXPECT_EQ(net.call(QStringLiteral("echo"), {4}), QVariant(4.0));
    EXPECT_TRUE(net.Connected());
}

TEST_F(NetConnectionTest, ConnectFailureNamesTheAddress)
{
    // A port with no listener, so the attempt fails. Only the start of the message is compared, as
    // the reason after the address is left open.
    net.Port = freePort();
    const rpc::RpcError e = failure([&] { net.Open(); });
    EXPECT_EQ(e.code(), rpc::TransportError);
    EXPECT_TRUE(e.Message().startsWith(
        QStringLiteral("Não foi possível conectar ao servidor de aplicação em 127.0.0.1:%1: ").arg(net.Port)));
    EXPECT_FALSE(net.Connected());
}

TEST_F(NetConnectionTest, TimeoutFailsTheCallAndClosesTheConnection)
{
    // The "slow" method waits at the gate, which is still shut, so the 300 ms run out first.
    net.TimeoutMs = 300;
    const rpc::RpcError e = failure([&] { net.call(QStringLiteral("slow"), {}); });
    EXPECT_EQ(e.code(), rpc::TransportError);
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Conexão com o servidor de aplicação perdida: "))) << e.what();
    // Closing matters: on a connection left open, the late answer to "slow" could be read as the
    // answer to the next call.
    EXPECT_FALSE(net.Connected());
    // Lets the abandoned server method finish; the longer timeout then leaves room for the
    // reconnect.
    gate.open();
    net.TimeoutMs = 10000;
    EXPECT_EQ(net.call(QStringLiteral("echo"), {5}), QVariant(5.0));
}

TEST_F(NetConnectionTest, ASlowCallDoesNotBlockOtherClients)
{
    // launch::async forces a real thread, as a deferred task would not start before get(). The
    // connection is created inside that thread because a Qt socket belongs to the thread that
    // makes it.
    auto slow = std::async(std::launch::async, [this] {
        rpc::TNetConnection mine;
        configure(mine);
        return mine.call(QStringLiteral("slow"), {});
    });
    // Without this wait the echoes could run before the slow call reached the server, and the test
    // would prove nothing.
    ASSERT_TRUE(gate.waitForWaiters(1, std::chrono::seconds(10)));

    // Served while the other connection's method is still running.
    for (int i = 0; i < 3; ++i) {
        rpc::TNetConnection other;
        configure(other);
        EXPECT_EQ(other.call(QStringLiteral("echo"), {i}), QVariant(double(i)));
    }
    // A wait of zero only asks for the state: timeout means the slow call is still held while the
    // three echoes have been answered.
    EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    gate.open();
    EXPECT_EQ(slow.get(), QVariant(true));
}

TEST_F(NetConnectionTest, ManyClientsAtOnceEachGetTheirOwnAnswers)
{
    std::vector<std::future<bool>> clients;
    for (int c = 0; c < 8; ++c) {
        clients.push_back(std::async(std::launch::async, [this, c] {
            rpc::TNetConnection mine;
            configure(mine);
            for (int i = 0; i < 50; ++i) {
                // Tokens such as "3-17" are unique among the 400 calls, so an answer delivered to
                // the wrong client or out of turn shows up as a mismatch.
                const QString token = QStringLiteral("%1-%2").arg(c).arg(i);
                if (mine.call(QStringLiteral("echo"), {token}) != QVariant(token)) {
                    return false;
                }
            }
            return true;
        }));
    }
    for (auto& f : clients) {
        // get() also rethrows an exception from the client's thread, so a failed call is not lost.
        EXPECT_TRUE(f.get());
    }
}

TEST_F(NetConnectionTest, LogsTheCallsMadeInOrder)
{
    net.LogCalls = true;
    QVariantList byRef{QStringLiteral("01"), 12.0, QStringLiteral("S"), QStringLiteral("1.01")};
    net.call(QStringLiteral("echo"), {QDate(2026, 1, 1)});
    net.call(QStringLiteral("AtualizaSaldoParteB"), byRef);
    // A call that raises is logged too, with ok false.
    EXPECT_THROW(net.call(QStringLiteral("refuse"), {}), rpc::RpcError);

    EXPECT_EQ(net.calledMethods(), (QStringList{"echo", "AtualizaSaldoParteB", "refuse"}));
    const auto& log = net.callLog();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].args, (QVariantList{QDate(2026, 1, 1)}));
    EXPECT_EQ(log[1].args[3], QVariant(QStringLiteral("1.01"))); // as sent, before the write-back
    EXPECT_TRUE(log[0].ok);
    EXPECT_TRUE(log[1].ok);
    EXPECT_FALSE(log[2].ok);
    for (const auto& e : log) {
        EXPECT_GE(e.microseconds, 0);
    }
    net.clearCallLog();
    EXPECT_TRUE(net.calledMethods().isEmpty());
}

TEST_F(NetConnectionTest, KeepsNoLogUnlessAsked)
{
    // With this variable set to "1" the log may fill without LogCalls, so the check below would
    // not hold.
    if (qEnvironmentVariable("LALUR_TRACE") == QLatin1String("1")) {
        GTEST_SKIP() << "tracing is on in this environment";
    }
    net.call(QStringLiteral("echo"), {1});
    EXPECT_TRUE(net.callLog().isEmpty());
}

} // namespace

// The server over TLS, the client's two ways of trusting it, and where it agrees to listen.
#include "NetConnection.h"
#include "RpcError.h"
#include "TestCertificate.h"
#include "TestPaths.h"
#include "TestServer.h"

#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Each test gets its own server and certificate. The certificate is declared before the server, so
// it exists when the server's arguments are built and is destroyed after the server.
class TlsServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The options are set before start() so that the server process is launched with them. The
        // user comes last because start() is what creates the database.
        server.setExtraArguments(
            {QStringLiteral("--tls-cert"), certificate.certFile(), QStringLiteral("--tls-key"), certificate.keyFile()});
        server.start();
        server.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"));
    }

    std::unique_ptr<rpc::TNetConnection> client(const rpc::TlsClientSettings& tls)
    {
        auto c = std::make_unique<rpc::TNetConnection>();
        c->ServerName = QStringLiteral("FSC41500.rdmLalurA");
        c->Port = server.port();
        c->User = QStringLiteral("ana");
        c->Password = QStringLiteral("senha-da-ana");
        c->Tls = tls;
        c->TimeoutMs = 15000;
        return c;
    }

    // The text of the connect failure; empty when the call went through.
    std::string failure(const rpc::TlsClientSettings& tls)
    {
        // The temporary client lives until the end of the statement, so each call of failure()
        // makes a fresh connection. An exception other than RpcError is not turned into text: it
        // leaves the function and fails the test.
        try {
            client(tls)->call(QStringLiteral("ValidaLancCont"),
                              {QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("1")});
        } catch (const rpc::RpcError& e) {
            return e.Message().toStdString();
        }
        return {};
    }
    static bool mentions(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

    testsupport::TestCertificate certificate;
    testsupport::TestServer server;
};

} // namespace

TEST_F(TlsServer, ClientsTrustTheServerByCaFileOrPinnedFingerprint)
{
    // The second setting takes a CA file and the third a pin; each of these calls fills just one,
    // so each way of trusting has to work without the other.
    EXPECT_EQ(failure({true, certificate.certFile(), {}}), "");
    EXPECT_EQ(failure({true, {}, certificate.fingerprint()}), "");
    // Written in lower case without colons, as a hex digest is often copied.
    EXPECT_EQ(failure({true, {}, certificate.fingerprint().remove(QLatin1Char(':')).toLower()}), "");

    // Changing just the first digit keeps the length and the colons and still gives a hex text, so
    // the refusal must come from the comparison and not from the format. A leading A becomes B,
    // another digit becomes A.
    QString wrong = certificate.fingerprint();
    wrong[0] = wrong[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The call streamed after << runs when the expectation fails, so a passing check connects
    // once.
    EXPECT_TRUE(mentions(failure({true, {}, wrong}), "impressão digital")) << failure({true, {}, wrong});

    testsupport::TestCertificate other;
    EXPECT_TRUE(mentions(failure({true, other.certFile(), {}}), "certificado do servidor recusado"))
        << failure({true, other.certFile(), {}});
    // Neither a CA nor a pin: the system's CAs do not know a self-signed certificate.
    EXPECT_FALSE(failure({true, {}, {}}).empty());
}

TEST_F(TlsServer, PlainTextToTheTlsPortGetsOnlyAClosedConnection)
{
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    // A complete JSON-RPC request with its line end, sent without a TLS handshake.
    raw.write("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"rpc.open\",\"params\":[\"FSC41500.rdmLalurA\"]}\n");
    raw.waitForBytesWritten(5000);
    QByteArray received;
    // Waits at most 150 times 100 ms, that is 15 seconds, and stops as soon as the server closes
    // the connection.
    for (int i = 0; i < 150 && raw.state() == QAbstractSocket::ConnectedState; ++i) {
        raw.waitForReadyRead(100);
        received += raw.readAll();
    }
    // Takes bytes that arrived together with the close, after the last read in the loop.
    received += raw.readAll();
    EXPECT_NE(raw.state(), QAbstractSocket::ConnectedState);
    // Other bytes, such as a TLS alert, may come back; what must not is a JSON-RPC answer.
    EXPECT_FALSE(received.contains("jsonrpc")) << received.toStdString();
    // The server carries on for the clients that speak TLS.
    EXPECT_EQ(failure({true, certificate.certFile(), {}}), "");
}

TEST(ListenBeyondLoopback, RefusedUntilTlsAndUsersAreThere)
{
    testsupport::TestCertificate certificate;
    testsupport::TestServer server;
    server.start(); // creates the demo database; listens on loopback, which needs nothing
    const QStringList tls{QStringLiteral("--tls-cert"), certificate.certFile(), QStringLiteral("--tls-key"),
                          certificate.keyFile()};
    // Port 0 lets the system pick a free port, so the new process cannot collide with the server
    // already running.
    const QStringList anywhere{QStringLiteral("--listen"), QStringLiteral("0.0.0.0"), QStringLiteral("--port"),
                               QStringLiteral("0")};
    // Starts a second server on the same database and gives back what it printed when it refused.
    // A null string means that it was still running after 5 seconds and had announced its address,
    // so the accepted case takes the whole wait.
    auto refusal = [&](const QStringList& extra) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(testsupport::serverBinary()),
                QStringList{QStringLiteral("--database"), server.databasePath()} + anywhere + extra);
        if (!p.waitForFinished(5000)) {
            const QString out = QString::fromUtf8(p.readAll());
            p.kill();
            p.waitForFinished();
            return out.startsWith(QStringLiteral("lalur-server listening on 0.0.0.0:")) ? QString() : out;
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // string.
        EXPECT_EQ(p.exitCode(), 2);
        return QString::fromUtf8(p.readAll());
    };
    const QString bare = refusal({});
    EXPECT_TRUE(bare.contains(QStringLiteral("TLS"))) << bare.toStdString();
    EXPECT_TRUE(bare.contains(QStringLiteral("usuários"))) << bare.toStdString();
    const QString noUsers = refusal(tls);
    // Looks for "TLS (" and not the bare word, so another mention of TLS in the output does not
    // fail the check.
    EXPECT_FALSE(noUsers.contains(QStringLiteral("TLS ("))) << noUsers.toStdString();
    EXPECT_TRUE(noUsers.contains(QStringLiteral("usuários"))) << noUsers.toStdString();
    // Added while the first server runs; the next processes find the user through the shared
    // database file.
    server.addUser(QStringLiteral("ana"), QStringLiteral("senha"));
    const QString noTls = refusal({});
    EXPECT_TRUE(noTls.contains(QStringLiteral("TLS"))) << noTls.toStdString();
    EXPECT_FALSE(noTls.contains(QStringLiteral("usuários"))) << noTls.toStdString();
    EXPECT_EQ(refusal(tls), QString()) << "with TLS and users it listens";
}

// A key that is not the certificate's would make every handshake fail: the server does not start.
TEST(TlsKeyOfAnotherCertificate, RefusedAtStartNamingBothFiles)
{
    testsupport::TestCertificate certificate;
    testsupport::TestCertificate other;
    testsupport::TestServer server;
    // Started for its database alone; the process under test is the one below, with the
    // certificate of one pair and the key of the other.
    server.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(testsupport::serverBinary()),
            {QStringLiteral("--database"), server.databasePath(), QStringLiteral("--port"), QStringLiteral("0"),
             QStringLiteral("--tls-cert"), certificate.certFile(), QStringLiteral("--tls-key"), other.keyFile()});
    if (!p.waitForFinished(5000)) {
        // Must come before FAIL(), which returns from the test at once.
        p.kill();
        p.waitForFinished();
        FAIL() << "started with a key of another certificate: " << p.readAll().toStdString();
    }
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(certificate.certFile())) << out.toStdString();
    EXPECT_TRUE(out.contains(other.keyFile())) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("listening"))) << out.toStdString();
}

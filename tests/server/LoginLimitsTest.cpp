// The limits a connection meets before it logs in, on a real lalur-server with users, and the
// same server without users, where none of them applies.
#include "TestCertificate.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A socket that speaks the wire by hand.
class Raw {
public:
    // tls: the server's certificate is taken as it comes (the test made it).
    explicit Raw(quint16 port, bool tls = false)
    {
        // Both kinds of socket end up in m_owned as a QTcpSocket, so the other methods work the
        // same over TLS. The separate ssl pointer is there for the calls that only QSslSocket has.
        if (tls) {
            auto* ssl = new QSslSocket;
            m_owned.reset(ssl);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            // A constructor cannot use ASSERT, which returns from the function, so a failed
            // connection is recorded and the test goes on with a dead socket.
            EXPECT_TRUE(ssl->waitForEncrypted(10000)) << ssl->errorString().toStdString();
        } else {
            m_owned = std::make_unique<QTcpSocket>();
            m_owned->connectToHost(QHostAddress::LocalHost, port);
            EXPECT_TRUE(m_owned->waitForConnected(5000));
        }
    }
    void send(const QByteArray& bytes)
    {
        m_owned->write(bytes);
        // write() only fills a buffer and no event loop runs here, so the waiting is what sends
        // the bytes. The state check ends the loop when the server closes halfway through a long
        // line.
        while (m_owned->bytesToWrite() > 0 && m_owned->state() == QAbstractSocket::ConnectedState
               && m_owned->waitForBytesWritten(5000)) {
        }
    }
    // The next answer, or an empty object once the server closed the connection (or after limitMs).
    QJsonObject answer(int limitMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        // The buffer is looked at before the state, so a last line sent just before the server
        // closed is still returned.
        while (!m_owned->canReadLine()) {
            if (m_owned->state() != QAbstractSocket::ConnectedState || clock.elapsed() > limitMs) {
                return {};
            }
            // Waiting also lets the socket take in data and notice a close; short slices keep the
            // limit accurate to about 50 ms.
            m_owned->waitForReadyRead(50);
        }
        return QJsonDocument::fromJson(m_owned->readLine()).object();
    }
    // Whether the server closes the connection within limitMs (what it sent is read and dropped).
    bool closedWithin(int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        // A connection already closed gives true at once, while an open one costs the whole of
        // limitMs before the false.
        while (m_owned->state() == QAbstractSocket::ConnectedState) {
            if (clock.elapsed() > limitMs) {
                return false;
            }
            m_owned->waitForReadyRead(50);
            m_owned->readAll();
        }
        return true;
    }
    QJsonObject login(const QByteArray& user, const QByteArray& password)
    {
        // The strings are pasted into the JSON as they are, so they must hold no quotes or
        // backslashes. The newline ends the request; without it the server would still be waiting
        // for the rest of the line.
        send(R"({"jsonrpc":"2.0","id":1,"method":"rpc.open","params":["FSC41500.rdmLalurA",")" + user + "\",\""
             + password + "\"]}\n");
        return answer();
    }
    QJsonObject call()
    {
        send(R"({"jsonrpc":"2.0","id":2,"method":"getProximoCodigo","params":[]})"
             "\n");
        return answer();
    }

private:
    std::unique_ptr<QTcpSocket> m_owned;
};

int code(const QJsonObject& answer)
{
    // A missing error reads as code 0, and so does the empty object of a timeout, so neither can
    // pass for one of the negative codes expected below.
    return answer.value("error").toObject().value("code").toInt();
}

QString message(const QJsonObject& answer)
{
    return answer.value("error").toObject().value("message").toString();
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // Without /proc both readings are -1 and their difference is 0, so the memory comparison then
    // says nothing and the other checks carry the test.
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The line looks like "VmRSS:   5120 kB": the label's six characters go, then the
            // padding, and the first word left is 5120.
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

class LoginLimits : public ::testing::Test {
protected:
    void start(bool users, const QStringList& arguments)
    {
        // Arguments are set before the first start, and the user is added between the start and
        // the restart.
        server.setExtraArguments(arguments);
        server.start(false);
        if (users) {
            server.addUser(QStringLiteral("ana"), QStringLiteral("segredo"));
        }
        server.restart(); // users read at start, so the limits apply from the first connection
    }
    testsupport::TestServer server;
};

} // namespace

TEST_F(LoginLimits, ASilentConnectionIsClosedAfterTheLoginTimeALoggedInOneIsNot)
{
    testsupport::TestCertificate certificate;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        // Long enough for the member's password check on a loaded machine, short for a test.
        QStringList arguments{QStringLiteral("--login-timeout"), QStringLiteral("3")};
        if (tls) {
            arguments << QStringLiteral("--tls-cert") << certificate.certFile() << QStringLiteral("--tls-key")
                      << certificate.keyFile();
        }
        start(true, arguments);
        // This one opens first and sends no request, so its login time is already running while
        // the member logs in.
        Raw silent(server.port(), tls);
        Raw member(server.port(), tls);
        ASSERT_EQ(member.login("ana", "segredo").value("result"), QJsonValue(true));

        // The error line arrives without any request. The 15 seconds leave a slow machine ample
        // room over the limit of 3.
        const QJsonObject closing = silent.answer(15000);
        EXPECT_EQ(code(closing), -32001);
        EXPECT_TRUE(message(closing).contains("Tempo esgotado")) << message(closing).toStdString();
        EXPECT_TRUE(silent.closedWithin(5000));

        // Longer than the whole login time, so a member whose limit began to count only now would
        // be closed as well.
        QThread::msleep(3500);
        EXPECT_TRUE(member.call().contains("result")) << "the logged-in connection was closed too";
    }
}

TEST_F(LoginLimits, ALongLineBeforeLoginClosesTheConnectionWithoutTheServerHoldingIt)
{
    testsupport::TestCertificate certificate;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        start(true, tls ? QStringList{QStringLiteral("--tls-cert"), certificate.certFile(), QStringLiteral("--tls-key"),
                                      certificate.keyFile()}
                        : QStringList{});
        // Read after the start, so the server's own memory is not counted as growth.
        const qint64 before = residentKiB(server.pid());
        std::vector<std::unique_ptr<Raw>> senders;
        for (int i = 0; i < 16; ++i) {
            senders.push_back(std::make_unique<Raw>(server.port(), tls));
            senders.back()->send("[\"" + QByteArray(1 << 20, 'x')); // 1 MiB, no newline: a line still coming
        }
        for (auto& s : senders) {
            EXPECT_TRUE(s->closedWithin(10000));
        }
        const qint64 after = residentKiB(server.pid());
        // Sixteen unfinished lines of 1 MiB would add about 16 MiB if they were kept; the bound is
        // half of that.
        EXPECT_LT(after - before, 8 * 1024) << "the server grew by " << after - before << " KiB";

        // A logged-in connection may still send a line that long.
        Raw member(server.port(), tls);
        ASSERT_EQ(member.login("ana", "segredo").value("result"), QJsonValue(true));
        // This time the line is complete and valid JSON, an array holding one string, so the
        // answer is about an invalid request and not about a parse error.
        member.send("[\"" + QByteArray(1 << 20, 'x') + "\"]\n");
        EXPECT_EQ(code(member.answer()), -32600); // not a request, but read whole and answered
        EXPECT_TRUE(member.call().contains("result"));
    }
}

TEST_F(LoginLimits, ConnectionsBeyondALimitAreRefusedInPortuguese)
{
    const struct {
        const char* name;
        QStringList arguments;
        const char* text;
    } cases[] = {
        {"per address", {QStringLiteral("--max-connections-per-address"), QStringLiteral("3")}, "O endereço 127.0.0.1"},
        {"in total", {QStringLiteral("--max-connections"), QStringLiteral("3")}, "limite de 3 conexões"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(true, c.arguments);
        std::vector<std::unique_ptr<Raw>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<Raw>(server.port()));
        }
        // Logging in does not free a place: this connection still counts among the three when the
        // next one arrives.
        ASSERT_EQ(held[0]->login("ana", "segredo").value("result"), QJsonValue(true));
        Raw refused(server.port());
        const QJsonObject answer = refused.answer();
        EXPECT_EQ(code(answer), -32000);
        EXPECT_TRUE(message(answer).contains(c.text)) << message(answer).toStdString();
        EXPECT_TRUE(refused.closedWithin(5000));

        held.pop_back(); // one closes: a new one is admitted again
        // Gives the server time to notice the close; a connection arriving sooner could still find
        // the three places taken.
        QThread::msleep(200);
        Raw again(server.port());
        EXPECT_EQ(again.login("ana", "segredo").value("result"), QJsonValue(true));
    }
}

TEST_F(LoginLimits, NothingOfItAppliesWithoutUsers)
{
    start(false, {QStringLiteral("--login-timeout"), QStringLiteral("0.3"), QStringLiteral("--max-connections"),
                  QStringLiteral("2"), QStringLiteral("--max-connections-per-address"), QStringLiteral("2")});
    std::vector<std::unique_ptr<Raw>> many;
    for (int i = 0; i < 5; ++i) {
        many.push_back(std::make_unique<Raw>(server.port()));
    }
    // More than twice the login time of 0.3 s, with five connections open against limits of 2.
    QThread::msleep(800);
    for (auto& r : many) {
        // Without users the module name is enough to open; no name or password follows it.
        r->send(R"({"jsonrpc":"2.0","id":1,"method":"rpc.open","params":["FSC41500.rdmLalurA"]})"
                "\n");
        EXPECT_EQ(r->answer().value("result"), QJsonValue(true));
    }
    Raw longLine(server.port());
    longLine.send("[\"" + QByteArray(1 << 20, 'x') + "\"]\n");
    EXPECT_EQ(code(longLine.answer()), -32600);
    EXPECT_FALSE(longLine.closedWithin(300));
}

// Logins held back after failures wait on the server's workers: one address may not take them
// all, so the other users' calls go on being answered.
TEST_F(LoginLimits, HeldBackLoginsOfOneAddressLeaveWorkersToTheOthers)
{
    start(true, {QStringLiteral("--workers"), QStringLiteral("4")});
    Raw member(server.port());
    ASSERT_EQ(member.login("ana", "segredo").value("result"), QJsonValue(true));
    // Five wrong passwords in a row, each on a connection of its own, bring the address to the
    // point where its logins are held back.
    for (int i = 0; i < 5; ++i) {
        Raw guess(server.port());
        EXPECT_EQ(code(guess.login("ana", "errada")), -32001);
    }
    std::vector<std::unique_ptr<Raw>> guesses;
    // Six logins against four workers: if each of them waited on a worker, none would be left for
    // the member's call.
    for (int i = 0; i < 6; ++i) {
        guesses.push_back(std::make_unique<Raw>(server.port()));
        guesses.back()->send(R"({"jsonrpc":"2.0","id":1,"method":"rpc.open","params":["FSC41500.rdmLalurA","ana","x"]})"
                             "\n");
    }
    // Lets the server receive the six logins before the member's call is timed. The member shares
    // their address but logged in before the failures.
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(member.call().contains("result"));
    EXPECT_LT(clock.elapsed(), 1000) << "the other user's call waited for the held-back logins";
    int refusedAtOnce = 0;
    for (auto& g : guesses) {
        const QJsonObject answer = g->answer(30000);
        EXPECT_EQ(code(answer), -32001);
        // The password is wrong either way, so the code is the same for both outcomes; only the
        // text tells a login refused at once from one that waited.
        refusedAtOnce += message(answer).startsWith("Muitas tentativas") ? 1 : 0;
    }
    EXPECT_GE(refusedAtOnce, 5) << "more than one login of the address waited on a worker";
}

// The server as any client that speaks JSON over a socket sees it.
#include "TestSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

using namespace rpctest;

namespace {

// A blocking client that writes raw lines and reads answers with Qt's own JSON parser. It bypasses
// the project's client and wire code, so a mistake shared by both ends cannot hide.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(m_socket.waitForConnected(5000));
    }

    // The newline ends a request, so the line itself must not contain one.
    void sendLine(const QByteArray& line) { sendRaw(line + "\n"); }

    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        // No event loop runs here, so the write has to be driven by hand. A failed wait ends the
        // loop, leaving the problem to show in the next read.
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) {
        }
    }

    // The next answer line, or an empty object when the server closed the connection.
    QJsonObject readAnswer()
    {
        // Data may arrive in pieces, so it waits until a whole line is there. Five seconds of
        // silence also give the empty object.
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(5000)) {
                return {};
            }
        }
        // Takes just one line; further answers stay in the socket's buffer for the next call.
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }

    // Pairs a request with the next unread answer, so answers to earlier requests must have been
    // read first.
    QJsonObject request(const QByteArray& line)
    {
        sendLine(line);
        return readAnswer();
    }

    // Must succeed before other methods are accepted. A failed ASSERT_EQ leaves only this
    // function, not the calling test.
    void open()
    {
        ASSERT_EQ(
            request(R"({"jsonrpc":"2.0","id":1,"method":"rpc.open","params":["FSC41500.rdmLalurA"]})").value("result"),
            QJsonValue(true));
    }

    bool closedByServer()
    {
        while (m_socket.state() == QAbstractSocket::ConnectedState) {
            // The wait also returns false when the peer disconnects, hence the second look at the
            // state: only silence on a live connection counts as not closed.
            if (!m_socket.waitForReadyRead(5000) && m_socket.state() == QAbstractSocket::ConnectedState) {
                return false;
            }
            // Pending data is thrown away, so answers have to be read before calling this.
            m_socket.readAll();
        }
        return true;
    }

private:
    QTcpSocket m_socket;
};

// Gives 0 when the answer holds no error, because absent JSON values convert to defaults; a
// successful answer therefore fails a comparison with a real code.
int errorCode(const QJsonObject& answer)
{
    return answer.value("error").toObject().value("code").toInt();
}

QString errorText(const QJsonObject& answer)
{
    return answer.value("error").toObject().value("message").toString();
}

using RpcServerTest = ServerFixture;

TEST_F(RpcServerTest, AnswersEachRequestWithItsId)
{
    RawClient c(server->port());
    c.open();
    // The id must come back with its own type: the number 7 here, the string "abc" below. The
    // tagged date makes the round trip in the same form.
    const QJsonObject a = c.request(R"({"jsonrpc":"2.0","id":7,"method":"echo","params":[{"$date":"2026-03-31"}]})");
    EXPECT_EQ(a.value("jsonrpc").toString(), "2.0");
    EXPECT_EQ(a.value("id").toInt(), 7);
    EXPECT_EQ(a.value("result").toObject().value("$date").toString(), "2026-03-31");

    const QJsonObject s = c.request(R"({"jsonrpc":"2.0","id":"abc","method":"echo","params":["Ação"]})");
    EXPECT_EQ(s.value("id").toString(), "abc");
    EXPECT_EQ(s.value("result").toString(), QStringLiteral("Ação"));
}

TEST_F(RpcServerTest, SendsByReferenceArgumentsBack)
{
    RawClient c(server->port());
    c.open();
    const QJsonObject a =
        c.request(R"({"jsonrpc":"2.0","id":2,"method":"AtualizaSaldoParteB","params":["01",12,"S","1.01"]})");
    const QJsonObject r = a.value("result").toObject();
    EXPECT_EQ(r.value("$value"), QJsonValue(true));
    // Changed arguments are keyed by their zero-based position, written as a string: "3" is the
    // fourth argument, "1.01". The function's own result travels beside them in $value.
    EXPECT_EQ(r.value("$byref").toObject(), (QJsonObject{{"3", "1.01-recalculado"}}));
}

// One faulty request and its expected answer. nullId is set where no id can be given back, either
// because the text did not parse or because no usable id was found.
struct ErrorCase {
    const char* name;
    QByteArray line;
    int code;
    QString text; // contained in the message
    bool nullId;
};

TEST_F(RpcServerTest, AnswersFaultsWithTheirCodesAndKeepsTheConnection)
{
    // Lines that fail to parse get a null id even where "id":3 is readable in the text; a request
    // that parses but is wrong otherwise keeps its 3. The syntax error after a malformed date must
    // win over the bad argument, which alone would give InvalidParams.
    const std::vector<ErrorCase> cases = {
        {"parse error", R"({"jsonrpc":"2.0","id":3,"method":)", rpc::ParseError, "Parse error", true},
        {"invalid UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"echo\",\"params\":[\"\xC3\x28\"]}",
         rpc::ParseError, "Parse error", true},
        {"UTF-8 of a surrogate", "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"echo\",\"params\":[\"\xED\xA0\x80\"]}",
         rpc::ParseError, "Parse error", true},
        {"raw control character in a string",
         "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"echo\",\"params\":[\"a\tb\"]}", rpc::ParseError, "Parse error",
         true},
        {"bad escape", R"({"jsonrpc":"2.0","id":3,"method":"echo","params":["\x41"]})", rpc::ParseError, "Parse error",
         true},
        {"number out of range", R"({"jsonrpc":"2.0","id":3,"method":"echo","params":[1e400]})", rpc::ParseError,
         "Parse error", true},
        {"trailing garbage", R"({"jsonrpc":"2.0","id":3,"method":"echo","params":[]} x)", rpc::ParseError,
         "Parse error", true},
        {"nesting without end",
         "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"echo\",\"params\":[" + QByteArray(100000, '[') + "]}",
         rpc::ParseError, "Parse error", true},
        {"syntax error after a malformed value",
         R"({"jsonrpc":"2.0","id":3,"method":"echo","params":[{"$date":"ontem"},])", rpc::ParseError, "Parse error",
         true},
        {"not an object", R"([1,2])", rpc::InvalidRequest, "Invalid request", true},
        {"no id", R"({"jsonrpc":"2.0","method":"echo","params":[]})", rpc::InvalidRequest, "id", true},
        {"wrong version", R"({"jsonrpc":"1.0","id":3,"method":"echo","params":[]})", rpc::InvalidRequest, "jsonrpc",
         false},
        {"no method", R"({"jsonrpc":"2.0","id":3,"params":[]})", rpc::InvalidRequest, "method", false},
        {"params not an array", R"({"jsonrpc":"2.0","id":3,"method":"echo","params":{"a":1}})", rpc::InvalidRequest,
         "params", false},
        {"unknown method", R"({"jsonrpc":"2.0","id":3,"method":"GetNada","params":[]})", rpc::MethodNotFound, "GetNada",
         false},
        {"malformed argument", R"({"jsonrpc":"2.0","id":3,"method":"echo","params":[{"$date":"ontem"}]})",
         rpc::InvalidParams, "Argument 0", false},
        {"refusal", R"({"jsonrpc":"2.0","id":3,"method":"refuse","params":[]})", rpc::ServerRefusal,
         QStringLiteral("Lançamento alterado por outro usuário"), false},
        {"std exception", R"({"jsonrpc":"2.0","id":3,"method":"boom","params":[]})", rpc::InternalError,
         "Internal error: disco cheio", false},
        {"class library exception", R"({"jsonrpc":"2.0","id":3,"method":"classlibBoom","params":[]})",
         rpc::InternalError, QStringLiteral("Internal error: Campo obrigatório"), false},
    };
    // All cases run on this one connection in order, so each also checks that the fault before it
    // left the line framing intact.
    RawClient c(server->port());
    c.open();
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        const QJsonObject a = c.request(e.line);
        EXPECT_EQ(errorCode(a), e.code);
        EXPECT_TRUE(errorText(a).contains(e.text)) << errorText(a).toStdString();
        if (e.nullId) {
            EXPECT_TRUE(a.value("id").isNull());
        } else {
            EXPECT_EQ(a.value("id").toInt(), 3);
        }
        EXPECT_FALSE(a.contains("result"));
    }
    // Still served after every fault.
    EXPECT_EQ(c.request(R"({"jsonrpc":"2.0","id":4,"method":"echo","params":[1]})").value("result").toDouble(), 1.0);
}

// Any spelling a JSON writer may choose is read alike: member order, whitespace, escapes, exponents.
TEST_F(RpcServerTest, ReadsEveryJsonSpellingOfAValue)
{
    // Shared by the three cases, with uneven spacing and a different member order in each field
    // object.
    const QByteArray fields = R"("fields" : [ {"type":"string","size":10,"name":"A"} , {"name":"V","type":"float"} ])";
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"fields before rows", "{\"$packet\":{" + fields + R"(,"rows":[["a\"b\\c\n\u00e7\ud83d\ude00",1.5e2]]}})"},
        {"rows before fields",
         R"({"$packet":{ "rows" : [ [ "a\"b\\c\n\u00e7\ud83d\ude00" , 150 ] ] ,)" + fields + "}}"},
        {"escaped member names", R"({"\u0024packet":{"rows":[["a\"b\\c\n\u00e7\ud83d\ude00",15E+1]],)" + fields + "}}"},
    };
    RawClient c(server->port());
    c.open();
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // The envelope is shuffled as well: params come first and the version last, so the server
        // cannot rely on having seen the method before its arguments.
        const QJsonObject a = c.request(R"({"params":[)" + value + R"(],"method":"echo","id":5,"jsonrpc":"2.0"})");
        EXPECT_EQ(a.value("id").toInt(), 5);
        const QJsonObject packet = a.value("result").toObject().value("$packet").toObject();
        EXPECT_EQ(packet.value("rows"), (QJsonArray{QJsonArray{QStringLiteral("a\"b\\c\nç\U0001F600"), 150}}));
        EXPECT_EQ(packet.value("fields").toArray().size(), 2);
    }
}

TEST_F(RpcServerTest, RefusesCallsBeforeOpenAndForeignModules)
{
    RawClient c(server->port());
    const QJsonObject before = c.request(R"({"jsonrpc":"2.0","id":1,"method":"echo","params":[1]})");
    EXPECT_EQ(errorCode(before), rpc::InvalidRequest);
    EXPECT_TRUE(errorText(before).contains("rpc.open"));

    const QJsonObject foreign =
        c.request(R"({"jsonrpc":"2.0","id":2,"method":"rpc.open","params":["FSC99999.rdmOutro"]})");
    EXPECT_EQ(errorCode(foreign), rpc::ServerRefusal);
    EXPECT_TRUE(errorText(foreign).contains("FSC99999.rdmOutro"));
    // A refused open must not count as an open one, so the call is still rejected.
    EXPECT_EQ(errorCode(c.request(R"({"jsonrpc":"2.0","id":3,"method":"echo","params":[1]})")), rpc::InvalidRequest);
    // Neither the early calls nor the foreign module may have created a session.
    EXPECT_EQ(stats.created.load(), 0);

    // The refusals leave the connection usable, so a correct open on it still succeeds.
    c.open();
    EXPECT_EQ(c.request(R"({"jsonrpc":"2.0","id":4,"method":"echo","params":[1]})").value("result").toDouble(), 1.0);
}

TEST_F(RpcServerTest, OversizedLineClosesOnlyThatConnection)
{
    // The limit is set at start, so the fixture's server is replaced by one with a limit of 1024.
    // The clients come afterwards because the port may have changed.
    server.reset();
    start(0, 1024);
    // Opened before the oversized line is sent, to show that an existing neighbour survives it.
    RawClient other(server->port());
    other.open();
    RawClient big(server->port());
    big.open();

    // The 4096 characters of payload alone pass the limit. The server answers with an error before
    // it closes, so the answer is read first.
    big.sendLine(R"({"jsonrpc":"2.0","id":2,"method":"echo","params":[")" + QByteArray(4096, 'x') + "\"]}");
    const QJsonObject refusal = big.readAnswer();
    EXPECT_EQ(errorCode(refusal), rpc::InvalidRequest);
    EXPECT_TRUE(big.closedByServer());

    EXPECT_EQ(other.request(R"({"jsonrpc":"2.0","id":2,"method":"echo","params":["ok"]})").value("result").toString(),
              "ok");
}

TEST_F(RpcServerTest, UnendedOversizedInputClosesTheConnection)
{
    server.reset();
    start(0, 1024);
    RawClient big(server->port());
    big.open();
    // 8193 bytes that never form a line: the limit must act on what is buffered, without waiting
    // for a newline.
    big.sendRaw("[" + QByteArray(8192, '1')); // no newline at all
    EXPECT_TRUE(big.closedByServer());
}

TEST_F(RpcServerTest, SessionsEndWithTheirConnections)
{
    {
        // The inner block closes both sockets at its end, which is what should end the sessions.
        RawClient a(server->port());
        a.open();
        RawClient b(server->port());
        b.open();
        EXPECT_EQ(a.request(R"({"jsonrpc":"2.0","id":2,"method":"echo","params":[1]})").value("result").toDouble(),
                  1.0);
        EXPECT_EQ(b.request(R"({"jsonrpc":"2.0","id":2,"method":"echo","params":[1]})").value("result").toDouble(),
                  1.0);
        // Two connections, two sessions: they are not shared.
        EXPECT_EQ(stats.created.load(), 2);
    }
    // The server notices the disconnects in its own time, so the count is polled instead of read
    // once.
    EXPECT_TRUE(eventually([this] { return stats.destroyed.load() == 2; }));
}

// Two workers, three connections with a slow call each: the third waits for a free worker and
// is answered once one is; no call fails for the lack of one, and a connection's own calls
// never overlap even when it sends the next before the answer to the first.
TEST_F(RpcServerTest, CallsWaitForAFreeWorkerAndRunOneAtATimePerConnection)
{
    server.reset();
    // Any free port, a limit of 64 MiB (64 shifted left by 20 bits is 67108864) and two workers.
    start(0, 64ll << 20, 2);
    // Held by pointer because a QTcpSocket can be neither copied nor moved, and so neither can
    // RawClient.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(server->port()));
        clients.back()->open();
    }
    const QByteArray slow = R"({"jsonrpc":"2.0","id":7,"method":"slow","params":[]})";
    const QByteArray echo = R"({"jsonrpc":"2.0","id":8,"method":"echo","params":["depois"]})";
    for (auto& c : clients) {
        // Both requests go out before anything is read, so each connection has an echo queued
        // behind its slow call.
        c->sendLine(slow);
        c->sendLine(echo);
    }
    // Two slow calls must be inside the method before the next check, which would otherwise pass
    // merely because nothing had started.
    ASSERT_TRUE(gate.waitForWaiters(2, std::chrono::seconds(10)));
    // Expected to time out: the third slow call gets 300 ms to show itself and must not.
    EXPECT_FALSE(gate.waitForWaiters(3, std::chrono::milliseconds(300))) << "more calls ran than workers exist";
    gate.open();
    // Clients are read in creation order, whichever was served first, since each answer waits in
    // its own socket. Within a connection, 7 must come before 8.
    for (auto& c : clients) {
        const QJsonObject first = c->readAnswer();
        EXPECT_EQ(first.value("id").toInt(), 7);
        EXPECT_EQ(first.value("result"), QJsonValue(true));
        const QJsonObject second = c->readAnswer();
        EXPECT_EQ(second.value("id").toInt(), 8);
        EXPECT_EQ(second.value("result").toString(), "depois");
    }
    // Counts calls that ran at the same time in one session; the echo must not have started beside
    // its slow call.
    EXPECT_EQ(stats.overlapping.load(), 0);
}

// A client may write many requests before it reads any answer; each one is answered without
// the client having to send anything more.
TEST_F(RpcServerTest, AnswersPipelinedRequestsWithoutMoreInput)
{
    // 300 requests of 1500 payload bytes make over 450000 bytes, far more than a single read is
    // likely to deliver, so lines are split across reads.
    constexpr int kRequests = 300;
    const QByteArray payload(1500, 'p');
    // Builds a complete line, newline included, because these go through sendRaw().
    auto requestLine = [&](int id) {
        return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) + R"(,"method":"echo","params":[")" + payload
               + "\"]}\n";
    };
    // Separate writes let requests trickle in, while one large write leaves many complete lines
    // buffered together. In both cases the server must go on to the next line without waiting for
    // new input.
    for (const bool oneWrite : {false, true}) {
        SCOPED_TRACE(oneWrite ? "one write" : "a write per request");
        RawClient c(server->port());
        c.open();
        QByteArray all;
        for (int id = 100; id < 100 + kRequests; ++id) {
            if (oneWrite) {
                all += requestLine(id);
            } else {
                c.sendRaw(requestLine(id));
            }
        }
        if (oneWrite) {
            c.sendRaw(all);
        }
        // Nothing is read until the last request is written.
        for (int id = 100; id < 100 + kRequests; ++id) {
            const QJsonObject a = c.readAnswer();
            // Stops at the first missing or misplaced answer. The message counts those already
            // read: a failure at id 103 reports 3.
            ASSERT_EQ(a.value("id").toInt(), id) << "answers received: " << id - 100;
            EXPECT_EQ(a.value("result").toString().size(), payload.size());
        }
    }
}

TEST_F(RpcServerTest, ListenFailsOnABoundPortWithAReason)
{
    rpc::ServerOptions options;
    // The fixture's server already holds this port, so the second one cannot bind it.
    options.port = server->port();
    rpc::RpcServer second(options, [this] { return std::make_unique<TestSession>(stats, gate); });
    // The failure is reported by the return value, with the reason kept in errorString().
    EXPECT_FALSE(second.listen());
    EXPECT_FALSE(second.errorString().isEmpty());
}

} // namespace

// Raw bytes on the socket that no client library would send: each line gets its error
// answer, the connection stays usable and nothing stored changes.
#include "HostileFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <set>

namespace {

// Talks to the server over a plain socket, since a client library would escape or reject most of
// these lines before sending them. Requests are pasted together as bytes, sent one line at a time,
// and the single answer line is read before the next request goes out. The first test opens one
// connection and keeps it through its cases, with an ordinary call after each to show that it
// still answers. The second uses a new connection per module name, because it examines what a
// refused opening leaves behind.
class HostileWireTest : public HostileFixture {
protected:
    // Sends one line and waits for one, so requests and answers stay in step by order and not by
    // id. The line must not contain a newline, which would split it in two. An empty object means
    // a timeout, a closed connection or an answer that is not a JSON object.
    QJsonObject exchange(QTcpSocket& socket, const QByteArray& line)
    {
        socket.write(line + '\n');
        socket.waitForBytesWritten(10000);
        // An answer may arrive in several pieces, so reading waits until a whole line is there.
        // The 30 seconds apply to each wait, not to the sum.
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(30000)) {
                return {};
            }
        }
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
};

// Both parts are inserted without escaping, so broken bytes reach the wire unchanged; a JSON
// writer would repair or escape them. With the method A and the params [1] the line is
// {"jsonrpc":"2.0","id":5,"method":"A","params":[1]}.
QByteArray request(const QByteArray& method, const QByteArray& params)
{
    return R"({"jsonrpc":"2.0","id":5,"method":")" + method + R"(","params":)" + params + "}";
}

TEST_P(HostileWireTest, EachLineGetsItsErrorAndTheConnectionCarriesOn)
{
    // 1e400 lies beyond the largest double, about 1.8e308, and is written as raw text because no
    // double could carry it here.
    const QByteArray delta =
        R"({"$delta":{"fields":[{"name":"NRSEQLALURA","type":"float"},{"name":"VRLANCAMENT","type":"float"}],"rows":[{"op":"insert","new":[77,1e400]}]}})";
    const struct {
        const char* name;
        QByteArray line;
        std::set<int> codes; // the error codes accepted; 0: a plain result is accepted too
    } cases[] = {
        {"invalid byte 0xFF", request("ValidaLancCont", "[\"0\xff\",\"1\",\"1\"]"), {-32700}},
        {"overlong slash", request("ValidaLancCont", "[\"\xc0\xaf\",\"1\",\"1\"]"), {-32700}},
        {"encoded surrogate", request("ValidaLancCont", "[\"\xed\xa0\x80\",\"1\",\"1\"]"), {-32700}},
        {"truncated sequence", request("ValidaLancCont", "[\"\xe2\x82\",\"1\",\"1\"]"), {-32700}},
        {"bare continuation byte", "\x80", {-32700}},
        {"raw NUL in a text", request("ValidaLancCont", QByteArray("[\"0\0\",\"1\",\"1\"]", 12)), {-32700}},
        {"raw control character", request("ValidaLancCont", "[\"0\x01\",\"1\",\"1\"]"), {-32700, 0}},
        {"NaN literal", request("getContasLancParteA", "[NaN]"), {-32700}},
        {"number beyond double", request("getContasLancParteA", "[1e400]"), {-32700, -32602}},
        {"negative beyond double", request("getContasLancParteA", "[-1e400]"), {-32700, -32602}},
        {"amount beyond double", request("setLancamento", "[" + delta + "]"), {-32700, -32602, -32000}},
        {"deep nesting", request("ValidaLancCont", QByteArray(100000, '[')), {-32700}},
        {"escaped NUL", request("ValidaLancCont", R"(["\u0000","1","1"])"), {0}},
        {"escaped lone surrogate", request("ValidaLancCont", R"(["\ud800","1","1"])"), {-32700, -32602, 0}},
        {"1 MB text", request("ValidaLancCont", "[\"" + QByteArray(1 << 20, 'x') + "\",\"1\",\"1\"]"), {0}},
        {"SQL in the method name", request("'; DROP TABLE EMPRESA; --", "[]"), {-32601}},
        {"id object", R"({"jsonrpc":"2.0","id":{"a":1},"method":"ValidaLancCont","params":["01","1","1"]})", {-32600}},
        {"params object", R"({"jsonrpc":"2.0","id":6,"method":"ValidaLancCont","params":{"a":1}})", {-32600}},
        {"tagged date with extra member",
         request("getPesqLancCont", R"(["01",{"$date":"2026-01-01","x":1},"1"])"),
         {-32602}},
        {"impossible date", request("getPesqLancCont", R"(["01",{"$date":"2026-02-30"},"1"])"), {-32602}},
    };
    // One socket serves all the cases, so damage done by one line is not hidden by a new
    // connection.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(10000));
    // The module must be opened first; without it calls are refused with -32600, as the next test
    // shows, and the expected codes would not be reached.
    ASSERT_TRUE(exchange(socket, request("rpc.open", R"(["FSC41500.rdmLalurA"])")).contains(QLatin1String("result")));
    for (const auto& c : cases) {
        const QJsonObject answer = exchange(socket, c.line);
        ASSERT_FALSE(answer.isEmpty()) << c.name << ": no answer; the connection was dropped";
        if (answer.contains(QLatin1String("result"))) {
            // A result is right only where the case lists 0.
            EXPECT_TRUE(c.codes.count(0)) << c.name << ": " << QJsonDocument(answer).toJson().left(300).toStdString();
        } else {
            const int code = answer.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt();
            EXPECT_TRUE(c.codes.count(code))
                << c.name << ": " << QJsonDocument(answer).toJson().left(300).toStdString();
            // This also catches an answer with neither result nor error: its code reads as 0,
            // which some cases accept, but its message is empty.
            EXPECT_FALSE(
                answer.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString().isEmpty());
        }
        // Besides showing that the connection lives, this finds a stray second answer to the bad
        // line, since an extra error would be read here in place of the result.
        const QJsonObject after = exchange(socket, request("ValidaLancCont", R"(["01","1","1"])"));
        EXPECT_TRUE(after.contains(QLatin1String("result"))) << c.name << ": the connection stopped answering";
        expectUntouched(c.name);
    }
}

TEST_P(HostileWireTest, HostileModuleNamesAreRefusedAndLeaveTheConnectionUnopened)
{
    for (const HostileText& h : hostileTexts()) {
        // A new connection for each name, so no earlier opening attempt can influence the answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(socket.waitForConnected(10000));
        // Here the text has to arrive intact, so it is escaped by the JSON writer. The compact
        // form has no line breaks and so stays one request.
        const QJsonObject open =
            exchange(socket, QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                                       {QStringLiteral("id"), 1},
                                                       {QStringLiteral("method"), QStringLiteral("rpc.open")},
                                                       {QStringLiteral("params"), QJsonArray{h.value}}})
                                 .toJson(QJsonDocument::Compact));
        // The refusal comes from the opening itself, hence -32000. The ordinary call that follows
        // must then get -32600, which shows that the refused name did not open the connection.
        EXPECT_EQ(open.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), -32000) << h.name;
        const QJsonObject call = exchange(socket, request("ValidaLancCont", R"(["01","1","1"])"));
        EXPECT_EQ(call.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(), -32600) << h.name;
    }
    expectUntouched("module names");
}

INSTANTIATE_TEST_SUITE_P(Drivers, HostileWireTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

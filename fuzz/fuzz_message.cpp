// The server's message reader: bytes -> lines -> request -> decoded values -> answer.
// Every line is answered without a crash, every answer is a JSON-RPC object, and every value
// that decodes encodes back to the same JSON when decoded and encoded again.
#include "ServerConnection.h"
#include "WireText.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace {

// What the writer produced must be JSON the reader accepts.
QVariant decode(const QByteArray& text)
{
    try {
        return testsupport::fromWireText(text);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "the writer produced invalid JSON: %s\n", e.what());
        std::abort();
    }
}

class EchoSession : public rpc::ServerSession {
public:
    QVariant invoke(rpc::ServerWorker&, const QString& method, QVariantList& args, QList<int>& byRefOut) override
    {
        for (int i = 0; i < args.size(); ++i) {
            const QByteArray once = testsupport::wireText(args.at(i));
            const QByteArray twice = testsupport::wireText(decode(once));
            if (once != twice) {
                std::fprintf(stderr, "value does not survive a second round trip:\n%s\n%s\n", once.constData(),
                             twice.constData());
                std::abort();
            }
        }
        if (method == QLatin1String("byref") && !args.isEmpty()) {
            byRefOut << 0;
        }
        if (method == QLatin1String("refuse")) {
            throw rpc::RpcError(rpc::ServerRefusal, QStringLiteral("recusado"));
        }
        return args.isEmpty() ? QVariant() : args.first();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_message";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    static const rpc::ServerOptions options;
    static const rpc::OpenFactory factory = [](rpc::ServerWorker&, const rpc::OpenRequest&) {
        return std::make_unique<EchoSession>();
    };
    static rpc::ServerWorker worker;
    static rpc::JsonParser json;
    rpc::ServerConnection connection(options, factory, QHostAddress::LocalHost);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first line of an input opens the module unless it starts with '!', so both the
    // opened and the unopened paths are reached.
    if (!bytes.startsWith('!')) {
        connection.answer(R"({"jsonrpc":"2.0","id":1,"method":"rpc.open","params":["FSC41500.rdmLalurA"]})", worker,
                          json);
    }
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray answer = connection.answer(line, worker, json);
        if (answer.isEmpty()) {
            continue; // a blank line has no answer
        }
        const QJsonObject parsed = QJsonDocument::fromJson(answer).object();
        if (parsed.value(QLatin1String("jsonrpc")).toString() != QLatin1String("2.0")) {
            std::fprintf(stderr, "not a JSON-RPC answer: %s\n", answer.left(500).constData());
            std::abort();
        }
    }
    return 0;
}

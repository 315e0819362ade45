// Bare round trips on loopback: the floor every server-method benchmark is compared with.
#include "DataPacket.h"
#include "NetConnection.h"
#include "RpcServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

class EchoSession : public rpc::ServerSession {
public:
    QVariant invoke(const QString& method, QVariantList& args, QList<int>&) override
    {
        if (method == QLatin1String("echo")) {
            return args.isEmpty() ? QVariant() : args[0];
        }
        throw rpc::RpcError(rpc::MethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }
};

rpc::RpcServer& server()
{
    static rpc::RpcServer s({}, [] { return std::make_unique<EchoSession>(); });
    static const bool listening = s.listen();
    if (!listening) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(s.errorString()));
        std::abort();
    }
    return s;
}

void openConnection(rpc::TNetConnection& net)
{
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Port = server().port();
    net.Open();
}

// calls per second = items_per_second; with N threads, N clients each on its own connection.
void BM_EchoRoundTrip(benchmark::State& state)
{
    rpc::TNetConnection net;
    openConnection(net);
    QVariantList args{QStringLiteral("01")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(net.call(QStringLiteral("echo"), args));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoRoundTrip)->Threads(1)->Threads(8)->UseRealTime();

// The same with a packet of state.range(0) rows of four columns, both ways.
void BM_EchoPacket(benchmark::State& state)
{
    using classlib::TFieldType;
    rpc::TNetConnection net;
    openConnection(net);
    QVector<classlib::TRow> rows;
    for (int i = 0; i < state.range(0); ++i) {
        rows.append({QStringLiteral("01"), 46112.0 + i, 1500.25 * i, QStringLiteral("Adição %1").arg(i)});
    }
    const classlib::TDataPacket packet({{QStringLiteral("CDEMPRESA"), TFieldType::String, 2},
                                        {QStringLiteral("DTLANCAMENT"), TFieldType::DateTime, 0},
                                        {QStringLiteral("VRLANCAMENT"), TFieldType::Float, 0},
                                        {QStringLiteral("DSHISTORICO"), TFieldType::String, 100}},
                                       rows);
    QVariantList args{QVariant::fromValue(packet)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(net.call(QStringLiteral("echo"), args));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoPacket)->Arg(100)->Arg(1000)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

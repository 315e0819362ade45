// Bare round trips on loopback: the floor every server-method benchmark is compared with.
#include "BenchMain.h"
#include "DataPacket.h"
#include "NetConnection.h"
#include "RpcServer.h"
#include "WireValue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Times the transport alone by sending values to a session that hands them straight back, and
// separately times turning packets into JSON and back. The server lives in this process and starts
// on first use, when openConnection asks for its port. Each benchmark builds its arguments before
// the loop, so only calls, encoding or decoding are timed. The encode and decode benchmarks use no
// connection, which lets their cost be set against the full trip of the same rows.
class EchoSession : public rpc::ServerSession {
public:
    // Only the first argument comes back; with none the reply is an invalid QVariant. Any other
    // method name throws, so a misspelt call cannot pass for a fast one.
    QVariant invoke(rpc::ServerWorker&, const QString& method, QVariantList& args, QList<int>&) override
    {
        if (method == QLatin1String("echo")) {
            return args.isEmpty() ? QVariant() : args[0];
        }
        throw rpc::RpcError(rpc::MethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }
};

// Function statics are initialised once even when eight benchmark threads arrive together, so they
// share one listening server. If listening fails, the program aborts, as there would be nothing to
// measure.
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
    // Name and port must be set before Open. Asking for the port is also what starts the server,
    // and it happens outside the timed loop.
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
        // Values follow the column order given to the packet below; row 2 holds 46114.0 and
        // 3000.5.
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
    // Counts calls, not rows, so Arg(100) and Arg(1000) are not directly comparable by items per
    // second; BM_EchoAdjustments counts rows.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoPacket)->Arg(100)->Arg(1000)->UseRealTime();

// A load of adjustments as the screen gets it: state.range(0) rows of eleven columns.
classlib::TDataPacket adjustments(int count)
{
    using classlib::TFieldType;
    QVector<classlib::TRow> rows;
    rows.reserve(count);
    // Values must stay in the order of the eleven columns below. Every fifth row, from row 0, has
    // a null CDCONTCTBLB, so empty values make the trip too. Row 7 gets code 2.08, kind A,
    // relationship 4 and amount 107.25, while the last column keeps rows distinct after the dates
    // wrap.
    for (int i = 0; i < count; ++i) {
        rows.append(
            {QStringLiteral("01"), 46023.0 + i % 365, QStringLiteral("2.%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
             QStringLiteral("Custos, despesas e encargos não dedutíveis"),
             i % 3 ? QStringLiteral("A") : QStringLiteral("E"), QString::number(i % 4 + 1),
             QStringLiteral("Histórico do ajuste número %1 do período").arg(i), 100.25 + i,
             i % 5 ? QVariant(QStringLiteral("2.1.1.02.0003")) : QVariant(), QStringLiteral("I"), 1000000.0 + i});
    }
    return classlib::TDataPacket({{QStringLiteral("CDEMPRESA"), TFieldType::String, 2},
                                  {QStringLiteral("DTLANCAMENT"), TFieldType::DateTime, 0},
                                  {QStringLiteral("CDLANCAMENT"), TFieldType::String, 10},
                                  {QStringLiteral("DSLANCAMENT"), TFieldType::String, 100},
                                  {QStringLiteral("IDTIPOLANC"), TFieldType::String, 1},
                                  {QStringLiteral("IDRELACAO"), TFieldType::String, 1},
                                  {QStringLiteral("DSHISTLANC"), TFieldType::String, 200},
                                  {QStringLiteral("VRLANCAMENT"), TFieldType::Float, 0},
                                  {QStringLiteral("CDCONTCTBLB"), TFieldType::String, 20},
                                  {QStringLiteral("IDTRIBUTO"), TFieldType::String, 1},
                                  {QStringLiteral("NRSEQLALURA"), TFieldType::Float, 0}},
                                 rows);
}

// Packet to JSON text only, no transport.
void BM_EncodeAdjustments(benchmark::State& state)
{
    const QVariant packet = QVariant::fromValue(adjustments(int(state.range(0))));
    qint64 bytes = 0;
    for (auto _ : state) {
        // A fresh buffer each pass, so growing it is part of the measured cost.
        QByteArray text;
        rpc::JsonWriter out(text);
        rpc::wire::write(out, packet);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeAdjustments)->Arg(10000)->Unit(benchmark::kMillisecond);

// JSON text back to a packet, strict checks included.
void BM_DecodeAdjustments(benchmark::State& state)
{
    QByteArray text;
    rpc::JsonWriter out(text);
    rpc::wire::write(out, QVariant::fromValue(adjustments(int(state.range(0)))));
    // One parser serves all passes. The root it yields is a view into the parser's own memory,
    // valid until the next parse, so it is read within the same pass.
    rpc::JsonParser json;
    for (auto _ : state) {
        simdjson::dom::element root;
        QString problem;
        if (!json.parse(text, &root, &problem)) {
            state.SkipWithError("invalid text");
            break;
        }
        benchmark::DoNotOptimize(rpc::wire::read(root));
    }
    // The same text is parsed every time, so the total is its size times the passes.
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}
BENCHMARK(BM_DecodeAdjustments)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole trip of such a load: encoded, sent, decoded by the server and back again.
void BM_EchoAdjustments(benchmark::State& state)
{
    rpc::TNetConnection net;
    openConnection(net);
    QVariantList args{QVariant::fromValue(adjustments(int(state.range(0))))};
    for (auto _ : state) {
        benchmark::DoNotOptimize(net.call(QStringLiteral("echo"), args));
    }
    // Rows, not calls: one pass counts as 10,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EchoAdjustments)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The application object comes first, before any benchmark creates the server or a connection.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

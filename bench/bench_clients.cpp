// Many clients at once against one lalur-server: the small call's rate and latency with 8, 64
// and 500 clients on SQLite and on PostgreSQL (max_connections 100), beside a server that only
// echoes, reached by as many clients in the same run (the raw round trip).
#include "BenchMain.h"
#include "NetConnection.h"
#include "PrivatePostgres.h"
#include "RpcServer.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// How long the clients keep calling in one run; calls already under way at the end are still
// completed.
constexpr auto kMeasure = std::chrono::seconds(3);

// Answers any method with its first argument, or a null value if there is none, so only framing,
// transport and threads are measured.
class EchoSession : public rpc::ServerSession {
public:
    QVariant invoke(rpc::ServerWorker&, const QString&, QVariantList& args, QList<int>&) override
    {
        return args.isEmpty() ? QVariant() : args[0];
    }
};

// Figures of one run over all clients together. A non-empty error means that at least one client
// failed.
struct Result {
    double callsPerSecond = 0;
    double p50Us = 0;
    double p99Us = 0;
    QString error;
};

// clients threads, each on its own connection, call method for kMeasure after all are connected.
Result drive(quint16 port, int clients, const QString& method, const QVariantList& args)
{
    // ready counts the clients that are connected or have failed, go releases them together and
    // stop ends their loops.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    // Each thread writes only to its own slot, and the slots are read after the join, so no lock
    // is needed. Both vectors get their full size now, so the slots never move.
    auto latencies = std::vector<std::vector<float>>(size_t(clients));
    auto errors = std::vector<QString>(size_t(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest can be
        // captured by reference, as every thread is joined before drive returns.
        threads.emplace_back([&, i] {
            rpc::TNetConnection net;
            net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
            net.Port = port;
            net.TimeoutMs = 120000;
            try {
                net.Open();
                ++ready;
                // The short sleep keeps hundreds of waiting threads from using up the processor
                // while others still connect.
                while (!go.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                auto& mine = latencies[size_t(i)];
                while (!stop.load()) {
                    const auto start = Clock::now();
                    // call takes the list by non-const reference, so each call gets a fresh copy
                    // of the arguments.
                    QVariantList a = args;
                    net.call(method, a);
                    mine.push_back(float(std::chrono::duration<double, std::micro>(Clock::now() - start).count()));
                }
            } catch (const std::exception& e) {
                errors[size_t(i)] = QString::fromUtf8(e.what());
                // A client that could not connect is counted too; without this the wait below
                // would never end.
                ++ready;
            }
        });
    }
    while (ready.load() < clients) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(kMeasure);
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    // Read after the joins, so the calls that finished after stop are matched by the time they
    // took.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Result r;
    std::vector<float> all;
    for (const auto& l : latencies) {
        all.insert(all.end(), l.begin(), l.end());
    }
    for (const QString& e : errors) {
        if (!e.isEmpty()) {
            r.error = e;
        }
    }
    // Without samples there is no percentile to index, and only the error, if there is one, goes
    // back.
    if (all.empty()) {
        return r;
    }
    std::sort(all.begin(), all.end());
    r.callsPerSecond = double(all.size()) / seconds;
    r.p50Us = all[all.size() / 2];
    // With 200 samples this is index 198 of the sorted latencies.
    r.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return r;
}

void report(benchmark::State& state, const Result& r)
{
    // One failed client turns the whole run into an error, as the rate would be that of fewer
    // clients.
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    state.counters["calls/s"] = r.callsPerSecond;
    state.counters["p50_us"] = r.p50Us;
    state.counters["p99_us"] = r.p99Us;
    // At 20000 calls per second this gives 50 microseconds. The lower bound of 1 avoids dividing
    // by zero when no call was completed.
    state.SetIterationTime(1.0 / std::max(1.0, r.callsPerSecond)); // time per call, all clients together
}

rpc::RpcServer& echoServer()
{
    // Started on first use and kept, so every client count meets the same server.
    static rpc::RpcServer s({}, [] { return std::make_unique<EchoSession>(); });
    static const bool listening = s.listen();
    if (!listening) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(s.errorString()));
        std::abort();
    }
    return s;
}

// One lalur-server per database, started on first use with the demo register.
testsupport::TestServer& server(bool postgres)
{
    // Slot 0 is SQLite and slot 1 PostgreSQL. Both stay up until the process ends, and runs with
    // different client counts share them.
    static std::unique_ptr<testsupport::TestServer> servers[2];
    auto& s = servers[postgres ? 1 : 0];
    if (!s) {
        s = std::make_unique<testsupport::TestServer>();
        QString database;
        if (postgres) {
            // Twelve hexadecimal digits of a new UUID keep the name apart from databases of other
            // runs.
            database = PrivatePostgres::freshDatabase(
                QStringLiteral("bench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        }
        s->start(true, database);
    }
    return *s;
}

void BM_EchoClients(benchmark::State& state)
{
    for (auto _ : state) {
        report(state, drive(echoServer().port(), int(state.range(0)), QStringLiteral("echo"), {QStringLiteral("01")}));
    }
}

void BM_SmallCallClients(benchmark::State& state)
{
    const bool postgres = state.range(0) == 1;
    // Without PostgreSQL these runs are reported as skipped and the SQLite ones still count.
    if (postgres && PrivatePostgres::url().isEmpty()) {
        state.SkipWithError("PostgreSQL is not available");
        return;
    }
    // The server is started here, before drive opens its measuring window.
    const quint16 port = server(postgres).port();
    for (auto _ : state) {
        report(state, drive(port, int(state.range(1)), QStringLiteral("ValidaLancCont"),
                            {QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("1")}));
    }
}

} // namespace

// One iteration is already a run of kMeasure with thousands of calls possible, and manual time
// takes the value that report sets.
BENCHMARK(BM_EchoClients)->ArgName("clients")->Arg(8)->Arg(64)->Arg(500)->Iterations(1)->UseManualTime();
// Two databases by three client counts make six runs.
BENCHMARK(BM_SmallCallClients)
    ->ArgNames({"postgres", "clients"})
    ->ArgsProduct({{0, 1}, {8, 64, 500}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // There are no widgets here, so the core application is enough.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

// The floors the end-to-end figures stand beside, measured in the same run (bench/Floors.h): a
// round trip on loopback TCP between two plain sockets and one-row commits with the databases'
// own interfaces. scripts/bench sets each figure beside the floor of the work it does.
#include "BenchMain.h"
#include "Floors.h"
#include "PrivatePostgres.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

floors::EchoServer* g_echo = nullptr;
QTemporaryDir* g_dir = nullptr;

void BM_FloorRoundTrip(benchmark::State& state)
{
    const int fd = g_echo->connect();
    if (fd < 0) {
        state.SkipWithError("no connection to the echo server");
        return;
    }
    for (auto _ : state) {
        if (!floors::echoOnce(fd)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(fd);
}

// range(0): 1 synchronous=FULL, 0 NORMAL.
void BM_FloorCommit(benchmark::State& state)
{
    const bool full = state.range(0) != 0;
    floors::SqliteCommits commits(
        g_dir->filePath(full ? QStringLiteral("full.db") : QStringLiteral("normal.db")).toStdString(), full);
    if (!commits.ok()) {
        state.SkipWithError(commits.error());
        return;
    }
    for (auto _ : state) {
        if (!commits.commitOne()) {
            state.SkipWithError(commits.error());
            break;
        }
    }
}

// On PostgreSQL: a private cluster on this machine (run with fsync off, as the tests run it).
void BM_FloorCommitPostgres(benchmark::State& state)
{
    static const QString url = PrivatePostgres::freshDatabase(QStringLiteral("floor")); // once per program
    if (url.isEmpty()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    floors::PostgresCommits commits(url);
    if (!commits.ok()) {
        state.SkipWithError(commits.error());
        return;
    }
    for (auto _ : state) {
        if (!commits.commitOne()) {
            state.SkipWithError(commits.error());
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_FloorCommitPostgres)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorCommit)->ArgName("full")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    floors::EchoServer echo;
    g_echo = &echo;
    return runBenchmarks(argc, argv);
}

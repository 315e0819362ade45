// The floors the end-to-end figures stand beside, measured in the same run: what the machine
// itself takes for a round trip on loopback TCP and for a one-row commit, with none of our code
// in the way. scripts/bench sets each figure beside the floor of the work it does.
#include "BenchMain.h"
#include "PrivatePostgres.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A request and an answer of about a small call's size on the wire.
constexpr size_t kMessage = 160;

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool receiveAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The echo side: a thread per connection sending back each message as it came, as the server
// has a thread per connection.
class EchoServer {
public:
    EchoServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 64);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd < 0) {
                    return;
                }
                noDelay(fd);
                std::thread([fd] {
                    char buffer[kMessage];
                    while (receiveAll(fd, buffer, sizeof buffer) && sendAll(fd, buffer, sizeof buffer)) {
                    }
                    ::close(fd);
                }).detach();
            }
        });
    }
    ~EchoServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
    }
    int connect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(m_port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        noDelay(fd);
        return fd;
    }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_acceptor;
};

EchoServer* g_echo = nullptr;

void BM_FloorRoundTrip(benchmark::State& state)
{
    const int fd = g_echo->connect();
    if (fd < 0) {
        state.SkipWithError("no connection to the echo server");
        return;
    }
    char buffer[kMessage];
    std::memset(buffer, 'x', sizeof buffer);
    for (auto _ : state) {
        if (!sendAll(fd, buffer, sizeof buffer) || !receiveAll(fd, buffer, sizeof buffer)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(fd);
}

QTemporaryDir* g_dir = nullptr;

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One row inserted and committed per iteration, in WAL mode as the server keeps its file;
// range(0): 1 synchronous=FULL, 0 NORMAL.
void BM_FloorCommit(benchmark::State& state)
{
    const bool full = state.range(0) != 0;
    const std::string path =
        g_dir->filePath(full ? QStringLiteral("full.db") : QStringLiteral("normal.db")).toStdString();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    bool ok = exec(db, "PRAGMA journal_mode=WAL")
              && exec(db, full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL")
              && exec(db, "DROP TABLE IF EXISTS T")
              && exec(db, "CREATE TABLE T (K DOUBLE PRECISION NOT NULL PRIMARY KEY, V VARCHAR(40))");
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* commit = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr) == SQLITE_OK
         && sqlite3_prepare_v2(db, "INSERT INTO T (K, V) VALUES (?, 'uma linha')", -1, &insert, nullptr) == SQLITE_OK
         && sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr) == SQLITE_OK;
    if (!ok) {
        state.SkipWithError(sqlite3_errmsg(db));
    }
    double key = 0;
    for (auto _ : state) {
        if (!ok) {
            break;
        }
        sqlite3_bind_double(insert, 1, ++key);
        ok = sqlite3_step(begin) == SQLITE_DONE && sqlite3_step(insert) == SQLITE_DONE
             && sqlite3_step(commit) == SQLITE_DONE;
        sqlite3_reset(begin);
        sqlite3_reset(insert);
        sqlite3_reset(commit);
        if (!ok) {
            state.SkipWithError(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(insert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}

// The same one-row commit on PostgreSQL (a private cluster on this machine, its default
// durability), through libpq.
void BM_FloorCommitPostgres(benchmark::State& state)
{
    static const QString url = PrivatePostgres::freshDatabase(QStringLiteral("floor")); // once per program
    if (url.isEmpty()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    PGconn* db = PQconnectdb(url.toUtf8().constData());
    const auto ok = [&](PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    };
    bool fine = PQstatus(db) == CONNECTION_OK && ok(PQexec(db, "SET client_min_messages TO WARNING"))
                && ok(PQexec(db, "DROP TABLE IF EXISTS T"))
                && ok(PQexec(db, "CREATE TABLE T (K DOUBLE PRECISION NOT NULL PRIMARY KEY, V VARCHAR(40))"))
                && ok(PQprepare(db, "insert", "INSERT INTO T (K, V) VALUES ($1, 'uma linha')", 1, nullptr));
    if (!fine) {
        state.SkipWithError(PQerrorMessage(db));
    }
    double key = 0;
    for (auto _ : state) {
        if (!fine) {
            break;
        }
        const std::string text = std::to_string(++key);
        const char* values[] = {text.c_str()};
        fine = ok(PQexec(db, "BEGIN")) && ok(PQexecPrepared(db, "insert", 1, values, nullptr, nullptr, 0))
               && ok(PQexec(db, "COMMIT"));
        if (!fine) {
            state.SkipWithError(PQerrorMessage(db));
        }
    }
    PQfinish(db);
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
    EchoServer echo;
    g_echo = &echo;
    return runBenchmarks(argc, argv);
}

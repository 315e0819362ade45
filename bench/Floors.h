#pragma once
// The floors the end-to-end figures stand beside: what the machine itself takes for a round
// trip on loopback TCP and for a one-row commit, with none of our code in the way. bench_floor
// measures them on their own; bench_autolink measures them again right beside each linking run,
// as the shared machine's disk and processors change from one minute to the next.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cstring>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace floors {

// A request and an answer of about a small call's size on the wire.
constexpr size_t kMessage = 160;

inline bool sendAll(int fd, const char* data, size_t size)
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

inline bool receiveAll(int fd, char* data, size_t size)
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

inline void noDelay(int fd)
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

// One round trip of a small message on a connection to the echo server.
inline bool echoOnce(int fd)
{
    char buffer[kMessage];
    std::memset(buffer, 'x', sizeof buffer);
    return sendAll(fd, buffer, sizeof buffer) && receiveAll(fd, buffer, sizeof buffer);
}

// One row inserted and committed at a time, with SQLite's own interface, in WAL mode as the
// server keeps its file.
class SqliteCommits {
public:
    SqliteCommits(const std::string& path, bool full)
    {
        sqlite3_open(path.c_str(), &m_db);
        m_ok = exec("PRAGMA journal_mode=WAL") && exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL")
               && exec("DROP TABLE IF EXISTS T")
               && exec("CREATE TABLE T (K DOUBLE PRECISION NOT NULL PRIMARY KEY, V VARCHAR(40))")
               && sqlite3_prepare_v2(m_db, "BEGIN IMMEDIATE", -1, &m_begin, nullptr) == SQLITE_OK
               && sqlite3_prepare_v2(m_db, "INSERT INTO T (K, V) VALUES (?, 'uma linha')", -1, &m_insert, nullptr)
                      == SQLITE_OK
               && sqlite3_prepare_v2(m_db, "COMMIT", -1, &m_commit, nullptr) == SQLITE_OK;
    }
    ~SqliteCommits()
    {
        sqlite3_finalize(m_begin);
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_commit);
        sqlite3_close(m_db);
    }
    bool ok() const { return m_ok; }
    const char* error() const { return sqlite3_errmsg(m_db); }
    bool commitOne()
    {
        sqlite3_bind_double(m_insert, 1, ++m_key);
        m_ok = m_ok && sqlite3_step(m_begin) == SQLITE_DONE && sqlite3_step(m_insert) == SQLITE_DONE
               && sqlite3_step(m_commit) == SQLITE_DONE;
        sqlite3_reset(m_begin);
        sqlite3_reset(m_insert);
        sqlite3_reset(m_commit);
        return m_ok;
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    double m_key = 0;
    bool m_ok = false;
};

// The same on PostgreSQL, through libpq.
class PostgresCommits {
public:
    explicit PostgresCommits(const QString& url) : m_db(PQconnectdb(url.toUtf8().constData()))
    {
        m_ok = PQstatus(m_db) == CONNECTION_OK && done(PQexec(m_db, "SET client_min_messages TO WARNING"))
               && done(PQexec(m_db, "DROP TABLE IF EXISTS T"))
               && done(PQexec(m_db, "CREATE TABLE T (K DOUBLE PRECISION NOT NULL PRIMARY KEY, V VARCHAR(40))"))
               && done(PQprepare(m_db, "insert", "INSERT INTO T (K, V) VALUES ($1, 'uma linha')", 1, nullptr));
    }
    ~PostgresCommits() { PQfinish(m_db); }
    bool ok() const { return m_ok; }
    const char* error() const { return PQerrorMessage(m_db); }
    bool commitOne()
    {
        const std::string text = std::to_string(++m_key);
        const char* values[] = {text.c_str()};
        m_ok = m_ok && done(PQexec(m_db, "BEGIN"))
               && done(PQexecPrepared(m_db, "insert", 1, values, nullptr, nullptr, 0)) && done(PQexec(m_db, "COMMIT"));
        return m_ok;
    }

private:
    static bool done(PGresult* r)
    {
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    PGconn* m_db;
    double m_key = 0;
    bool m_ok = false;
};

// Seconds per repetition of `once` (false: failed, -1).
template <typename Once>
double secondsEach(int times, Once once)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < times; ++i) {
        if (!once()) {
            return -1;
        }
    }
    return double(clock.nsecsElapsed()) / 1e9 / times;
}

} // namespace floors

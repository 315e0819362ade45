/*
 * Runs an RPC server inside the test process with scripted methods behind it. ServerFixture gives
 * the server a factory that builds each TestSession with references to the fixture's SessionStats
 * and Gate, so a test can read counters and open the gate while calls run elsewhere. A session
 * picks its outcome by method name: a value, a by-reference result or an exception. Stats and gate
 * must outlive the sessions, so TearDown destroys the server while both still exist.
 */
#pragma once

// A small served module for the protocol tests, and a server fixture around it.
#include "RpcServer.h"

#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace rpctest {

// Counts sessions, and calls of one session that overlapped (a connection's calls run one at a time).
struct SessionStats {
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> overlapping{0};
};

// A gate the "slow" method waits on, so tests decide when it returns.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    bool wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_waiting++;
        // One condition variable serves both predicates, so this wakes waitForWaiters() to look at
        // the new count.
        m_cv.notify_all();
        // The mutex is released during the wait; a timeout gives false, and the count drops either
        // way.
        const bool ok = m_cv.wait_for(lock, limit, [this] { return m_open; });
        m_waiting--;
        return ok;
    }
    bool waitForWaiters(int n, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] { return m_waiting >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    int m_waiting = 0;
};

class TestSession : public rpc::ServerSession {
public:
    TestSession(SessionStats& stats, Gate& gate) : m_stats(stats), m_gate(gate) { m_stats.created++; }
    ~TestSession() override { m_stats.destroyed++; }

    QVariant invoke(rpc::ServerWorker&, const QString& method, QVariantList& args, QList<int>& byRefOut) override
    {
        // exchange() returns the previous value, so a call that enters while another runs sees
        // true.
        if (m_running.exchange(true)) {
            m_stats.overlapping++;
        }
        // Clears the flag on every exit, throws included; otherwise the next call would count as
        // an overlap.
        struct Done {
            std::atomic<bool>& running;
            ~Done() { running = false; }
        } done{m_running};
        if (method == QLatin1String("echo")) {
            // echo(5) gives 5, while echo(1, 2) gives the list [1, 2] and echo() an empty list.
            return args.size() == 1 ? args[0] : QVariant(args);
        }
        if (method == QLatin1String("AtualizaSaldoParteB")) {
            // Writes the former account back by reference, as the real method does.
            args[3] = args[3].toString() + QStringLiteral("-recalculado");
            byRefOut.append(3);
            return true;
        }
        if (method == QLatin1String("refuse")) {
            throw rpc::RpcError(rpc::ServerRefusal, QStringLiteral("Lançamento alterado por outro usuário"));
        }
        if (method == QLatin1String("boom")) {
            throw std::runtime_error("disco cheio");
        }
        if (method == QLatin1String("classlibBoom")) {
            throw classlib::Exception(QStringLiteral("Campo obrigatório"));
        }
        if (method == QLatin1String("slow")) {
            return m_gate.wait(std::chrono::seconds(20));
        }
        throw rpc::RpcError(rpc::MethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }

private:
    SessionStats& m_stats;
    Gate& m_gate;
    std::atomic<bool> m_running{false};
};

// A port that nothing listens on right now.
inline quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port, which closing the probe releases again.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Waits (bounded) until pred holds; for effects that happen on server threads.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override { start(0); }
    void TearDown() override
    {
        // Frees any "slow" call first, which could otherwise wait out its 20 seconds.
        gate.open();
        server.reset();
    }

    // Port 0 means a port chosen by the system. Calling this again replaces the server: the
    // assignment destroys the old one before the new one listens.
    void start(quint16 port, qint64 maxMessageBytes = 64ll << 20, int workers = 4)
    {
        rpc::ServerOptions options;
        options.port = port;
        options.maxMessageBytes = maxMessageBytes;
        options.workers = workers;
        server =
            std::make_unique<rpc::RpcServer>(options, [this] { return std::make_unique<TestSession>(stats, gate); });
        ASSERT_TRUE(server->listen()) << server->errorString().toStdString();
        ASSERT_NE(server->port(), 0);
    }

    SessionStats stats;
    Gate gate;
    // Declared last so that it is destroyed before the stats and gate its sessions refer to.
    std::unique_ptr<rpc::RpcServer> server;
};

} // namespace rpctest

/*
 * Starts and stops the server's threads and takes in new TCP connections. listen() brings up the
 * workers first, asks one of them whether logins are required, then starts the connection loops
 * and last the listener thread, so an accepted socket finds its consumers running. A TLS socket is
 * handed to a loop; a plain one is admitted, registered in the core and then watched by the pool.
 * The listener thread also runs the two login timers. stopAll() begins with the listener and also
 * cleans up after a failed bind.
 */
#include "RpcServer.h"

#include "ConnectionLoop.h"
#include "PlainConnection.h"
#include "ServerConnection.h"
#include "ServerCore.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace rpc {

namespace {

// How often the workers are asked whether the module has users (users added while it runs),
// and how often the plain connections' login times are looked at.
constexpr int kLoginRefreshMs = 2000;
constexpr int kLoginSweepMs = 200;

// The peer of an accepted socket.
QHostAddress peerOf(int fd)
{
    // sockaddr_storage has room for an IPv4 or an IPv6 peer. If the lookup fails, the null address
    // still goes through addressKey() and admit() like any other.
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return {};
    }
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

// The accept side: a TLS socket goes to the connection loops in turn; a plain one straight to
// the workers, unless a limit refuses it.
class Listener : public QTcpServer {
public:
    Listener(ServerCore& core, const std::vector<ConnectionLoop*>& loops) : m_core(core), m_loops(loops) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (m_core.options.tls) {
            // Only the listener thread touches m_next, so it needs no lock. loopCount() is at
            // least 1, so the modulo never divides by zero.
            ConnectionLoop* loop = m_loops[m_next++ % m_loops.size()];
            QMetaObject::invokeMethod(
                loop, [loop, descriptor] { loop->adopt(descriptor); }, Qt::QueuedConnection);
            return;
        }
        const int fd = int(descriptor);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const int on = 1;
        // One small answer per request: waiting to coalesce only adds latency.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const QHostAddress peer = peerOf(fd);
        const QString address = addressKey(peer);
        // A successful admit() has counted this connection, and removePlain() gives the count back
        // later. A refusal counted nothing, so closing the socket is all the cleanup it needs.
        const QString refusal = m_core.admit(address);
        if (!refusal.isEmpty()) {
            QByteArray line = errorAnswer(QByteArrayLiteral("null"), ServerRefusal, refusal);
            line.append('\n');
            ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            return;
        }
        // Registered before it is watched: once watched, a worker may serve and delete it at once,
        // and adding it afterwards would leave a dangling pointer in the core's set. For the same
        // reason it is not used after watch().
        auto* connection = new PlainConnection(m_core, fd, peer, address, m_core.loginRequired.load());
        m_core.addPlain(connection);
        m_core.pool.watch(fd, connection);
    }

private:
    ServerCore& m_core;
    const std::vector<ConnectionLoop*>& m_loops;
    size_t m_next = 0;
};

// How many event loops share the sockets: a few, since the workers do the calls' work.
int loopCount()
{
    // With 2 hardware threads 2 / 4 is 0, raised to 1; with 12 it is 3; from 16 on it stays at 4.
    return qBound(1, QThread::idealThreadCount() / 4, 4);
}

} // namespace

struct RpcServer::Impl : ServerCore {
    std::vector<ConnectionLoop*> loops;
    std::vector<QThread*> loopThreads;
    QThread* listenerThread = nullptr;
    quint16 port = 0;
    QString error;

    void refreshLogin()
    {
        pool.post([this](ServerWorker& worker, JsonParser&) { loginRequired = worker.loginRequired(); });
    }
    void stopAll();
};

void RpcServer::Impl::stopAll()
{
    // Once this thread has ended, no socket is accepted and no timer fires, so the steps below
    // work on a fixed set of loops and connections.
    if (listenerThread) {
        listenerThread->quit();
        listenerThread->wait();
        delete listenerThread;
        listenerThread = nullptr;
    }
    // Clients see their connections close at once; calls already running finish on the workers.
    for (ConnectionLoop* loop : loops) {
        // Waits until the loop has run closeAll() on its own thread, so the loop threads must
        // still be running here and quit only further down.
        QMetaObject::invokeMethod(
            loop, [loop] { loop->closeAll(); }, Qt::BlockingQueuedConnection);
    }
    // The workers must have stopped before the plain connections are deleted, or one could still
    // be serving a deleted object.
    pool.stop();
    deleteAllPlain();
    for (QThread* t : loopThreads) {
        t->quit();
        t->wait();
        delete t;
    }
    for (ConnectionLoop* loop : loops) {
        delete loop;
    }
    loops.clear();
    loopThreads.clear();
    port = 0;
}

RpcServer::RpcServer(ServerOptions options, SessionFactory factory)
    : RpcServer(std::move(options), OpenFactory([factory](ServerWorker&, const OpenRequest&) { return factory(); }))
{
}

RpcServer::RpcServer(ServerOptions options, OpenFactory factory, WorkerFactory workers) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->openFactory = std::move(factory);
    d->workerFactory = std::move(workers);
}

RpcServer::~RpcServer()
{
    close();
}

bool RpcServer::listen()
{
    close();
    d->error.clear();
    if (!d->pool.start(d->options.workers > 0 ? d->options.workers : defaultWorkerCount(), d->workerFactory,
                       &d->error)) {
        return false;
    }
    {
        // Waits for a worker's reply, so the first connection is already admitted under the right
        // rule; otherwise the initial false would hold until the first refresh. The wait also
        // keeps the captured promise alive.
        std::promise<bool> asked;
        std::future<bool> answer = asked.get_future();
        d->pool.post([&asked](ServerWorker& worker, JsonParser&) { asked.set_value(worker.loginRequired()); });
        d->loginRequired = answer.get();
    }
    for (int i = 0; i < loopCount(); ++i) {
        auto* t = new QThread;
        t->setObjectName(QStringLiteral("rpc-connections-%1").arg(i));
        auto* loop = new ConnectionLoop(*d);
        loop->moveToThread(t);
        t->start();
        d->loops.push_back(loop);
        d->loopThreads.push_back(t);
    }
    std::promise<QString> bound;
    std::future<QString> result = bound.get_future();
    Impl* impl = d.get();
    // The listener and its timers are created inside the thread, so their events run on it.
    QThread* t = QThread::create([impl, &bound] {
        Listener listener(*impl, impl->loops);
        listener.setListenBacklogSize(1024);
        listener.setMaxPendingConnections(1024);
        if (!listener.listen(impl->options.address, impl->options.port)) {
            bound.set_value(listener.errorString());
            return;
        }
        impl->port = listener.serverPort();
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, [impl] { impl->refreshLogin(); });
        refresh.start(kLoginRefreshMs);
        QTimer sweep;
        QObject::connect(&sweep, &QTimer::timeout, [impl] { impl->expireLogins(); });
        sweep.start(kLoginSweepMs);
        // Set after the port, so listen() returns with port() valid. From here on the thread must
        // not touch bound, which is a local of listen().
        bound.set_value(QString());
        QEventLoop events; // until the thread is told to quit
        events.exec();
        listener.close();
    });
    t->setObjectName(QStringLiteral("rpc-listener"));
    t->start();
    const QString error = result.get();
    if (!error.isEmpty()) {
        // The thread's function has already returned, so this wait is short. The thread was never
        // stored in listenerThread, and stopAll() has only the loops and workers to take down.
        t->wait();
        delete t;
        d->error = error;
        d->stopAll();
        return false;
    }
    d->listenerThread = t;
    return true;
}

quint16 RpcServer::port() const
{
    return d->port;
}

QString RpcServer::errorString() const
{
    return d->error;
}

void RpcServer::close()
{
    d->stopAll();
}

} // namespace rpc

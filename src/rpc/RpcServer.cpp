#include "RpcServer.h"

#include "ServerConnection.h"

#include <QMutex>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <future>

namespace rpc {

namespace detail {

// The server's state shared by the listener thread and the connection threads.
struct ServerCore {
    ServerOptions options;
    RpcServer::OpenFactory factory;
    std::atomic<bool> stopping{false};
    QThread* listenerThread = nullptr;
    quint16 port = 0;
    QString error;

    QMutex mutex;
    QList<QThread*> connections; // guarded by mutex

    void startConnection(qintptr descriptor);
    void reapFinished();
    void stopAll();
};

} // namespace detail

using detail::ServerCore;

struct RpcServer::Impl : ServerCore {};

namespace {

// The accept side: hands each new socket descriptor to a thread of its own.
class Listener : public QTcpServer {
public:
    explicit Listener(ServerCore* impl) : m_impl(impl) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_impl->startConnection(descriptor); }

private:
    ServerCore* m_impl;
};

// Runs the listener's event loop so the owner of RpcServer need not spin one.
class ListenerThread : public QThread {
public:
    ListenerThread(ServerCore* impl, std::promise<QString> bound) : m_impl(impl), m_bound(std::move(bound)) {}

protected:
    void run() override
    {
        Listener listener(m_impl);
        listener.setMaxPendingConnections(128);
        if (!listener.listen(m_impl->options.address, m_impl->options.port)) {
            m_bound.set_value(listener.errorString());
            return;
        }
        m_impl->port = listener.serverPort();
        m_bound.set_value(QString());
        exec();
        listener.close();
    }

private:
    ServerCore* m_impl;
    std::promise<QString> m_bound;
};

} // namespace

void ServerCore::startConnection(qintptr descriptor)
{
    reapFinished();
    QThread* t = QThread::create([this, descriptor] {
        ServerConnection connection(descriptor, options, factory, stopping);
        connection.run();
    });
    t->setObjectName(QStringLiteral("rpc-connection"));
    QMutexLocker lock(&mutex);
    connections.append(t);
    t->start();
}

void ServerCore::reapFinished()
{
    QList<QThread*> done;
    {
        QMutexLocker lock(&mutex);
        for (auto it = connections.begin(); it != connections.end();) {
            if ((*it)->isFinished()) {
                done.append(*it);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (QThread* t : done) {
        t->wait();
        delete t;
    }
}

void ServerCore::stopAll()
{
    stopping = true;
    if (listenerThread) {
        listenerThread->quit();
        listenerThread->wait();
        delete listenerThread;
        listenerThread = nullptr;
    }
    QList<QThread*> all;
    {
        QMutexLocker lock(&mutex);
        all.swap(connections);
    }
    // Each connection notices the flag within its poll interval, or after its method returns.
    for (QThread* t : all) {
        t->wait();
        delete t;
    }
    port = 0;
}

RpcServer::RpcServer(ServerOptions options, SessionFactory factory)
    : RpcServer(std::move(options), OpenFactory([factory](const OpenRequest&) { return factory(); }))
{
}

RpcServer::RpcServer(ServerOptions options, OpenFactory factory) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->factory = std::move(factory);
}

RpcServer::~RpcServer()
{
    close();
}

bool RpcServer::listen()
{
    close();
    d->stopping = false;
    d->error.clear();
    std::promise<QString> bound;
    std::future<QString> result = bound.get_future();
    auto* t = new ListenerThread(d.get(), std::move(bound));
    t->setObjectName(QStringLiteral("rpc-listener"));
    t->start();
    const QString error = result.get();
    if (!error.isEmpty()) {
        t->wait();
        delete t;
        d->error = error;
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

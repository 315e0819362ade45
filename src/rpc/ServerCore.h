#pragma once

#include "ServerTypes.h"
#include "WorkerPool.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <atomic>

namespace rpc {

class PlainConnection;

// What the listener, the connection loops and the workers of one RpcServer share.
class ServerCore {
public:
    ServerOptions options;
    OpenFactory openFactory;
    WorkerFactory workerFactory;
    WorkerPool pool;
    // Whether the module has users, refreshed by the workers now and then.
    std::atomic<bool> loginRequired{false};

    // Counts a new connection from address; a refusal's text (Portuguese) when a limit is
    // reached while logins are required, and then nothing is counted.
    QString admit(const QString& address);
    void release(const QString& address);

    // The plain connections alive (each served by the workers, deleted by the last one).
    void addPlain(PlainConnection* connection);
    void removePlain(PlainConnection* connection, const QString& address); // releases it too
    void expireLogins();   // those past their login time are refused and closed
    void deleteAllPlain(); // once no worker runs

private:
    QSet<PlainConnection*> m_plain; // guarded by m_mutex
    QMutex m_mutex;
    int m_total = 0;                  // guarded by m_mutex
    QHash<QString, int> m_perAddress; // guarded by m_mutex
};

// The form of an address that counts as one client: an IPv4 client through an IPv6 socket is
// the IPv4 address.
QString addressKey(const QHostAddress& address);

} // namespace rpc

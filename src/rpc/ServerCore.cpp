/*
 * Keeps the books that the server's threads share: the connection counts behind the limits and the
 * set of live plain connections. Each successful admit() needs exactly one release(), which
 * removePlain() makes for a plain connection; deleteAllPlain() instead resets everything at
 * shutdown.
 */
#include "ServerCore.h"

#include "PlainConnection.h"

#include <QThread>

namespace rpc {

int defaultWorkerCount()
{
    return qBound(4, 2 * QThread::idealThreadCount(), 32);
}

QString addressKey(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QString ServerCore::admit(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    if (loginRequired.load()) {
        if (m_total >= options.limits.maxConnections) {
            return QStringLiteral("O servidor atingiu o limite de %1 conexões abertas; tente novamente mais tarde.")
                .arg(options.limits.maxConnections);
        }
        if (m_perAddress.value(address) >= options.limits.maxConnectionsPerAddress) {
            return QStringLiteral("O endereço %1 atingiu o limite de %2 conexões abertas com o servidor.")
                .arg(address)
                .arg(options.limits.maxConnectionsPerAddress);
        }
    }
    // Counted even while no login is required, so the numbers are right if logins become required
    // later.
    ++m_total;
    ++m_perAddress[address];
    return {};
}

void ServerCore::addPlain(PlainConnection* connection)
{
    QMutexLocker lock(&m_mutex);
    m_plain.insert(connection);
}

void ServerCore::removePlain(PlainConnection* connection, const QString& address)
{
    {
        // The scope ends before release(), which locks the same non-recursive mutex and would
        // otherwise deadlock.
        QMutexLocker lock(&m_mutex);
        m_plain.remove(connection);
    }
    release(address);
}

void ServerCore::expireLogins()
{
    if (!loginRequired.load()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    QMutexLocker lock(&m_mutex);
    // Holding the lock keeps removePlain() from finishing, so no listed connection is deleted
    // during the walk. expireLogin() must therefore not call back into anything that takes
    // m_mutex.
    for (PlainConnection* c : std::as_const(m_plain)) {
        c->expireLogin(now);
    }
}

void ServerCore::deleteAllPlain()
{
    QSet<PlainConnection*> all;
    {
        QMutexLocker lock(&m_mutex);
        all.swap(m_plain);
        m_total = 0;
        m_perAddress.clear();
    }
    for (PlainConnection* c : all) {
        // Forgotten first, because deleting the connection closes its descriptor.
        pool.forget(c->fd());
        delete c;
    }
}

void ServerCore::release(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    --m_total;
    auto it = m_perAddress.find(address);
    // Dropping an entry at zero keeps the table from growing with every address ever seen.
    if (it != m_perAddress.end() && --*it <= 0) {
        m_perAddress.erase(it);
    }
}

} // namespace rpc

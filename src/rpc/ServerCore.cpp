#include "ServerCore.h"

namespace rpc {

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
    ++m_total;
    ++m_perAddress[address];
    return {};
}

void ServerCore::release(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    --m_total;
    auto it = m_perAddress.find(address);
    if (it != m_perAddress.end() && --*it <= 0) {
        m_perAddress.erase(it);
    }
}

} // namespace rpc

#pragma once

#include "LineBuffer.h"
#include "ServerTypes.h"

#include <QHash>
#include <QObject>
#include <memory>

class QTcpSocket;
class QTimer;

namespace rpc {

class ServerConnection;
class ServerCore;

// One event-loop thread's share of the client connections: it owns their sockets, completes
// TLS handshakes, cuts the input into lines, enforces the limits before login, hands each line
// to the worker pool once the connection's previous call was answered, and writes the answers.
class ConnectionLoop : public QObject {
public:
    explicit ConnectionLoop(ServerCore& core);
    ~ConnectionLoop() override;

    // On this loop's thread:
    void adopt(qintptr descriptor);
    void answered(quint64 id, const QByteArray& answer);
    void closeAll();

private:
    struct Client;
    void ready(Client* c);
    void pump(Client* c);
    qint64 lineLimit(const Client* c) const;
    void refuseAndClose(Client* c, int code, const QString& text);
    void drop(Client* c);

    ServerCore& m_core;
    quint64 m_nextId = 1;
    QHash<quint64, Client*> m_clients;
};

} // namespace rpc

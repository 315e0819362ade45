#pragma once

#include "JsonParser.h"
#include "RpcServer.h"

#include <QByteArray>
#include <atomic>

class QTcpSocket;

namespace rpc {

// One accepted connection of RpcServer, run to its end on the calling (connection) thread
// with a blocking socket. The session is created by the factory after a successful rpc.open
// and destroyed on this same thread when the connection ends.
class ServerConnection {
public:
    ServerConnection(qintptr socketDescriptor, const ServerOptions& options, const RpcServer::OpenFactory& factory,
                     const std::atomic<bool>& stopping);
    ~ServerConnection();

    void run();

    // The answer to one line: the JSON text the connection writes back (never throws).
    QByteArray answer(const QByteArray& line);

private:
    struct Request;
    QByteArray dispatch(const Request& request);
    QByteArray open(const Request& request);
    bool send(QTcpSocket& socket, QByteArray message);
    void refuseOversized(QTcpSocket& socket);

    qintptr m_descriptor;
    const ServerOptions& m_options;
    const RpcServer::OpenFactory& m_factory;
    const std::atomic<bool>& m_stopping;
    std::unique_ptr<ServerSession> m_session;
    JsonParser m_json;
    QHostAddress m_peer;
};

} // namespace rpc

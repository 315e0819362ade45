#pragma once

#include "RpcError.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace rpc {

// One connection's view of the served module. Created on the connection's own thread and
// used only there (so it may hold that thread's database connection).
class ServerSession {
public:
    virtual ~ServerSession() = default;
    // Runs one method. May change elements of args; the positions listed in byRefOut are
    // sent back as "$byref". Raises RpcError for refusals (code ServerRefusal / InvalidParams /
    // MethodNotFound); any other exception becomes an internal error answer.
    virtual QVariant invoke(const QString& method, QVariantList& args, QList<int>& byRefOut) = 0;
};

// What rpc.open carried: the module name, optionally a user and password, and who asked.
struct OpenRequest {
    QString user;
    QString password;
    bool hasCredentials = false;
    QHostAddress peer;
};

struct ServerOptions {
    QString moduleName = QStringLiteral("FSC41500.rdmLalurA");
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;                    // 0: any free port
    qint64 maxMessageBytes = 64ll << 20; // a longer line closes that connection
    // Set: every connection speaks TLS with this configuration (certificate and key); a peer
    // that does not complete the handshake is disconnected.
    std::optional<QSslConfiguration> tls;
    // Whether a call before a successful rpc.open is refused as Unauthenticated (the server
    // has users) rather than as an invalid request. Asked on that path only.
    std::function<bool()> loginRequired;
};

// JSON-RPC over TCP, one message per line, a thread per connection.
class RpcServer {
public:
    using SessionFactory = std::function<std::unique_ptr<ServerSession>()>;
    // Creates the session of a connection from its rpc.open; raises RpcError (Unauthenticated)
    // to refuse it, and the connection stays unopened.
    using OpenFactory = std::function<std::unique_ptr<ServerSession>(const OpenRequest&)>;
    RpcServer(ServerOptions options, SessionFactory factory);
    RpcServer(ServerOptions options, OpenFactory factory);
    ~RpcServer();
    bool listen();        // false when the address/port cannot be bound
    quint16 port() const; // the bound port
    QString errorString() const;
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace rpc

#pragma once

#include "RpcError.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rpc {

// What one worker of the server keeps for every call it serves (its database connection, say).
// Created, used and destroyed on the worker's own thread.
class ServerWorker {
public:
    virtual ~ServerWorker() = default;
    // Whether the served module has users, so a connection must log in before its first call
    // and the limits before login apply. Asked now and then, never per call of a logged-in user.
    virtual bool loginRequired() { return false; }
};

// One connection's view of the served module: what it keeps between calls (who logged in).
// Its calls run one at a time, in order, each on whichever worker is free.
class ServerSession {
public:
    virtual ~ServerSession() = default;
    // Runs one method on the worker's resources. May change elements of args; the positions
    // listed in byRefOut are sent back as "$byref". Raises RpcError for refusals (code
    // ServerRefusal / InvalidParams / MethodNotFound); any other exception becomes an internal
    // error answer.
    virtual QVariant invoke(ServerWorker& worker, const QString& method, QVariantList& args, QList<int>& byRefOut) = 0;
};

// What rpc.open carried: the module name, optionally a user and password, and who asked.
struct OpenRequest {
    QString user;
    QString password;
    bool hasCredentials = false;
    QHostAddress peer;
};

// Creates a worker's resources on that worker's thread; raises classlib::Exception when it
// cannot (the server then does not start).
using WorkerFactory = std::function<std::unique_ptr<ServerWorker>()>;
// Creates the session of a connection from its rpc.open, on a worker; raises RpcError
// (Unauthenticated) to refuse it, and the connection stays unopened.
using OpenFactory = std::function<std::unique_ptr<ServerSession>(ServerWorker&, const OpenRequest&)>;

// What a connection must do before it logs in, when the served module has users (none of it
// applies otherwise). A refused or closed connection first gets an error answer saying why.
struct LoginLimits {
    std::chrono::milliseconds loginTimeout{30000}; // from the connection to a successful rpc.open
    qint64 maxLineBytes = 64 << 10;                // a longer line before login closes the connection
    int maxConnections = 2000;                     // open at once, in total
    int maxConnectionsPerAddress = 200;            // open at once from one address
};

// Twice the machine's cores, from 4 to 32: calls wait on the database as much as they compute.
int defaultWorkerCount();

struct ServerOptions {
    QString moduleName = QStringLiteral("FSC41500.rdmLalurA");
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;                    // 0: any free port
    qint64 maxMessageBytes = 64ll << 20; // a longer line closes that connection
    // Set: every connection speaks TLS with this configuration (certificate and key); a peer
    // that does not complete the handshake is disconnected.
    std::optional<QSslConfiguration> tls;
    // The workers that run the calls of every connection; each call waits for a free one.
    // 0: defaultWorkerCount().
    int workers = 0;
    LoginLimits limits;
};

} // namespace rpc

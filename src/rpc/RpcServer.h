#pragma once

#include "ServerTypes.h"

#include <QString>
#include <functional>
#include <memory>

namespace rpc {

// JSON-RPC over TCP, one message per line. A few event-loop threads own the sockets (TLS,
// framing, the limits before login); a fixed pool of workers runs the calls of every
// connection, one call of a connection at a time and in its order. A call that finds every
// worker busy waits for one.
class RpcServer {
public:
    // A session needing no worker resources (tests, benchmarks).
    using SessionFactory = std::function<std::unique_ptr<ServerSession>()>;
    RpcServer(ServerOptions options, SessionFactory factory);
    // Without a worker factory each worker is a plain ServerWorker.
    RpcServer(ServerOptions options, OpenFactory factory, WorkerFactory workers = {});
    ~RpcServer();
    // false when the address/port cannot be bound or a worker cannot be created.
    bool listen();
    quint16 port() const; // the bound port
    QString errorString() const;
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace rpc

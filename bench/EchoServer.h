#pragma once
// The echo server the round-trip benchmarks measure against: our framing and workers with no
// database behind them. "echo" answers its first argument; any other method is unknown.
#include "RpcError.h"
#include "RpcServer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

class EchoSession : public rpc::ServerSession {
public:
    QVariant invoke(rpc::ServerWorker&, const QString& method, QVariantList& args, QList<int>&) override
    {
        if (method == QLatin1String("echo")) {
            return args.isEmpty() ? QVariant() : args[0];
        }
        throw rpc::RpcError(rpc::MethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }
};

inline rpc::RpcServer& echoServer()
{
    static rpc::RpcServer s({}, [] { return std::make_unique<EchoSession>(); });
    static const bool listening = s.listen();
    if (!listening) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(s.errorString()));
        std::abort();
    }
    return s;
}

} // namespace bench

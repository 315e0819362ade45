/*
 * Turns one remote call into a value a test can inspect: the result, or the code and text of an
 * RpcError.
 */
#include "HostileCall.h"

#include "NetConnection.h"
#include "RpcError.h"

bool HostileOutcome::isClearRefusal() const
{
    return !ok && (code == rpc::InvalidParams || code == rpc::ServerRefusal) && !message.trimmed().isEmpty()
           && !message.contains(QLatin1String("Internal error"));
}

std::string HostileOutcome::describe() const
{
    if (ok) {
        return "accepted";
    }
    return QStringLiteral("refused %1: %2").arg(code).arg(message.left(300)).toStdString();
}

HostileOutcome HostileOutcome::of(rpc::TNetConnection& net, const QString& method, QVariantList args)
{
    HostileOutcome out;
    // Only RpcError becomes an outcome; an exception of another type passes through to the caller.
    try {
        out.result = net.call(method, args);
        out.ok = true;
    } catch (const rpc::RpcError& e) {
        out.code = e.code();
        out.message = e.Message();
    }
    return out;
}

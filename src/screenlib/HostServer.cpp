#include "HostServer.h"

#include "HostSettings.h"
#include "NetConnection.h"
#include "ServerAccess.h"

#include <QCoreApplication>
#include <QPointer>

namespace HostServer {

namespace {

QPointer<rpc::TNetConnection>& shared()
{
    static QPointer<rpc::TNetConnection> c;
    return c;
}

void setUp(rpc::TNetConnection& c)
{
    c.ServerName = moduleName();
    c.Host = HostSettings::WebURL();
    c.Port = quint16(HostSettings::WebPort());
    ServerAccess::configure(c);
}

} // namespace

QString moduleName()
{
    return QStringLiteral("FSC41500.rdmLalurA");
}

rpc::TNetConnection& connection()
{
    if (!shared()) {
        // Owned by the application, so it goes before the event loop's objects do.
        shared() = new rpc::TNetConnection(QCoreApplication::instance(), QStringLiteral("dtmDBGeral"));
        shared()->BeforeConnect = [](QObject*) { setUp(*shared()); };
    }
    rpc::TNetConnection& c = *shared();
    // Settings changed since it connected: the next call goes where they point now.
    if (c.Connected() && (c.Host != HostSettings::WebURL() || c.Port != quint16(HostSettings::WebPort()))) {
        c.Close();
    }
    return c;
}

QVariant call(const QString& method, QVariantList args)
{
    rpc::TNetConnection& c = connection();
    const bool wasOpen = c.Connected();
    QVariantList sent = args;
    try {
        return c.call(method, sent);
    } catch (const rpc::RpcError& e) {
        // Only reads go on this connection: one that dropped while it sat idle (a restarted
        // server) is opened again and the read asked once more.
        if (e.code() != rpc::TransportError || !wasOpen) {
            throw;
        }
    }
    return c.call(method, args);
}

rpc::TNetConnection* newWorkerConnection()
{
    auto* c = new rpc::TNetConnection;
    setUp(*c);
    c->OnLogin = nullptr; // no dialog off the user-interface thread: a refused login fails the call
    return c;
}

void close()
{
    if (shared()) {
        delete shared().data();
    }
}

} // namespace HostServer

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace rpc {
class TNetConnection;
}

// The host's shared connection to the application server (the desk's dtmDBGeral): the screens'
// company and account lookups and the Fiscal menu read the register through it, so a desk needs
// no database of its own. It reaches WebURL:WebPort with the TLS and login of ServerAccess,
// opened on first use and again after a drop; it lives on the user-interface thread.
namespace HostServer {

// The remote data module the host's calls go to.
QString moduleName();
rpc::TNetConnection& connection();
// A read on the shared connection; raises rpc::RpcError as TNetConnection::call does. A
// connection that dropped while idle is opened again once for it.
QVariant call(const QString& method, QVariantList args);
// A new connection set up as the shared one but without a login prompt (it sends the login
// already accepted), for a call on a worker thread; the caller owns and deletes it there.
rpc::TNetConnection* newWorkerConnection();
void close();

} // namespace HostServer

#pragma once

#include "EcdUpload.h"
#include "LalurWorker.h"
#include "ServerTypes.h"
#include "Users.h"

#include <memory>

namespace server {

// One connection's session: who logged in, and the methods dispatched by name through the
// table of remote methods (RemoteMethods.h), each run on the database connection of the worker
// that serves the call (a LalurWorker). Arguments of the wrong count or kind raise
// RpcError(InvalidParams); a name without a row, MethodNotFound. Each call is one transaction
// holding the user's access check, the method and its audit rows.
class LalurSession : public rpc::ServerSession {
public:
    QVariant invoke(rpc::ServerWorker& worker, const QString& method, QVariantList& args,
                    QList<int>& byRefOut) override;

    // The user of rpc.open. When the database has users, raises RpcError(Unauthenticated) for
    // missing or wrong credentials (waiting first after repeated failures from that address).
    void login(LalurWorker& worker, const rpc::OpenRequest& open);

private:
    // Reads the user's current rights in the call's transaction; raises RpcError(Unauthenticated)
    // when the user is gone.
    void refreshUser(Database& db);

    UserAccess m_user;
    std::unique_ptr<EcdUpload> m_upload; // this connection's ECD sent in pieces
};

} // namespace server

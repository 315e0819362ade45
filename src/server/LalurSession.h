#pragma once

#include "LalurWorker.h"
#include "ServerTypes.h"
#include "Users.h"

namespace server {

// One connection's session: who logged in, and the methods dispatched by name, each run on the
// database connection of the worker that serves the call (a LalurWorker). Arguments of the
// wrong count or kind raise RpcError(InvalidParams). Each call is one transaction holding the
// user's access check, the method and its audit rows.
class LalurSession : public rpc::ServerSession {
public:
    QVariant invoke(rpc::ServerWorker& worker, const QString& method, QVariantList& args,
                    QList<int>& byRefOut) override;

    // The user of rpc.open. When the database has users, raises RpcError(Unauthenticated) for
    // missing or wrong credentials (waiting first after repeated failures from that address).
    void login(LalurWorker& worker, const rpc::OpenRequest& open);

private:
    UserAccess m_user;
};

} // namespace server

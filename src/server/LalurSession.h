#pragma once

#include "Database.h"
#include "LalurService.h"
#include "RpcServer.h"
#include "Users.h"

#include <memory>

namespace server {

// One connection's session: its own database connection and the methods behind it,
// dispatched by name through the table of remote methods (RemoteMethods.h). Arguments of the
// wrong count or kind raise RpcError(InvalidParams); a name without a row, MethodNotFound.
// Each call is one transaction holding the user's access check, the method and its audit rows.
class LalurSession : public rpc::ServerSession {
public:
    explicit LalurSession(const DatabaseSettings& settings);
    QVariant invoke(const QString& method, QVariantList& args, QList<int>& byRefOut) override;

    // The user of rpc.open. When the database has users, raises RpcError(Unauthenticated) for
    // missing or wrong credentials (waiting first after repeated failures from that address).
    void login(const rpc::OpenRequest& open);

private:
    // Reads the user's current rights in the call's transaction; raises RpcError(Unauthenticated)
    // when the user is gone.
    void refreshUser();

    Database m_db;
    LalurService m_service;
    UserAccess m_user;
};

} // namespace server

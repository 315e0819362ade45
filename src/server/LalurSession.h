#pragma once

#include "Database.h"
#include "LalurService.h"
#include "RpcServer.h"

#include <memory>

namespace server {

// One connection's session: its own database connection and the methods behind it,
// dispatched by name. Arguments of the wrong count or kind raise RpcError(InvalidParams).
class LalurSession : public rpc::ServerSession {
public:
    explicit LalurSession(const DatabaseSettings& settings);
    QVariant invoke(const QString& method, QVariantList& args, QList<int>& byRefOut) override;

private:
    Database m_db;
    LalurService m_service;
};

} // namespace server

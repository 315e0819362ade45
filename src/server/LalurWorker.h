#pragma once

#include "Database.h"
#include "LalurService.h"
#include "ServerTypes.h"

#include <QElapsedTimer>

namespace server {

// What one worker of the server keeps for the calls it runs, whoever makes them: its database
// connection and the methods on it.
class LalurWorker : public rpc::ServerWorker {
public:
    explicit LalurWorker(const DatabaseSettings& settings) : db(settings), service(db) {}
    // Whether the database has users, read again at most once a second.
    bool loginRequired() override;

    Database db;
    LalurService service;

private:
    QElapsedTimer m_checked;
    bool m_required = false;
};

} // namespace server

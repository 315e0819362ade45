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
    // Whether the database has users: a yes is read again after a second, a no at every ask.
    bool loginRequired() override;

    Database db;
    LalurService service;

private:
    QElapsedTimer m_checked;
    bool m_required = false;
};

} // namespace server

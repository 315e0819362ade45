#pragma once

#include "LineBuffer.h"
#include "WorkerPool.h"

#include <QHostAddress>
#include <chrono>
#include <memory>
#include <mutex>

namespace rpc {

class ServerConnection;
class ServerCore;

// A client connection without TLS, served straight from its socket by whichever worker the
// kernel wakes for it: that worker reads the request, runs the call and writes the answer,
// so a call costs no hand-over between threads. One worker at a time serves it (the socket is
// watched once per arming), so its calls run one at a time and in order.
class PlainConnection : public PollSource {
public:
    PlainConnection(ServerCore& core, int fd, const QHostAddress& peer, QString address, bool limited);
    ~PlainConnection() override; // closes the socket

    void serve(ServerWorker& worker, JsonParser& json) override;
    // The login time passed without a login: refuses it and shuts the socket, so a worker
    // ends it. Skipped while a worker serves it (asked again later).
    void expireLogin(std::chrono::steady_clock::time_point now);
    int fd() const { return m_fd; }

private:
    qint64 lineLimit() const;
    bool sendAll(const QByteArray& bytes);
    void refuse(int code, const QString& text);
    void end(); // on the worker that served it last: forgets and deletes it

    ServerCore& m_core;
    const int m_fd;
    const QString m_address;
    const bool m_limited;
    const std::chrono::steady_clock::time_point m_loginDeadline;
    std::shared_ptr<ServerConnection> m_calls;
    LineBuffer m_buffer;
    std::mutex m_serving;
    bool m_closing = false; // guarded by m_serving
};

} // namespace rpc

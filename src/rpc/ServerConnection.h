#pragma once

#include "JsonParser.h"
#include "ServerTypes.h"

#include <QByteArray>
#include <atomic>

namespace rpc {

// The calls of one client connection, whatever thread serves them: its session (created by
// the factory at a successful rpc.open) and where it comes from. One call at a time.
class ServerConnection {
public:
    ServerConnection(const ServerOptions& options, const OpenFactory& factory, QHostAddress peer);
    ~ServerConnection();

    // The answer to one line, run on the worker given (never throws): the JSON text to write
    // back, empty for a blank line.
    QByteArray answer(const QByteArray& line, ServerWorker& worker, JsonParser& json);
    // Whether rpc.open succeeded; readable from any thread.
    bool opened() const { return m_opened.load(); }

private:
    struct Request;
    QByteArray dispatch(const Request& request, ServerWorker& worker);
    QByteArray open(const Request& request, ServerWorker& worker);

    const ServerOptions& m_options;
    const OpenFactory& m_factory;
    std::unique_ptr<ServerSession> m_session;
    std::atomic<bool> m_opened{false};
    QHostAddress m_peer;
};

// The error answer of a request (id already JSON text: a number, a string, or null).
QByteArray errorAnswer(const QByteArray& id, int code, const QString& message);

} // namespace rpc

#pragma once

#include "Exceptions.h"

namespace rpc {

// JSON-RPC error codes used on the wire.
enum ErrorCode {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,   // an unexpected exception inside a server method
    ServerRefusal = -32000,   // the server's own refusals: conflicting or invalid delta, failed check
    Unauthenticated = -32001, // the server has users and this connection has not logged in
    ChangedLinks = -32002,    // an ECD import would change linked postings: nothing stored; may be confirmed
    TransportError = -32099,  // raised by the client only: cannot connect, connection lost, timeout
};

// An error answer of the server, raised by server methods and by the client connection
// when the answer is an error; also raised by the client when the connection fails.
class RpcError : public classlib::Exception {
public:
    RpcError(int code, QString message) : classlib::Exception(std::move(message)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace rpc

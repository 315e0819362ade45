#pragma once

#include <QAbstractSocket>
#include <QString>

namespace rpc {

// What a user reads when the transport fails; the socket's own (English) wording is for the trace.
QString socketErrorText(QAbstractSocket::SocketError error);

} // namespace rpc

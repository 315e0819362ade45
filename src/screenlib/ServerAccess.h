#pragma once

#include <QString>
#include <functional>

namespace rpc {
class TNetConnection;
}

// How the host's screens reach the application server beyond host and port: TLS from the
// settings (TlsCaFile or TlsFingerprint), and the login the server may require. The login
// asks through the prompt (by default the login dialog, pre-filled with the INI key User);
// the accepted user and password are kept in memory for the session only, so a reconnect does
// not ask again.
namespace ServerAccess {

// Fills user and password (reason: the server's text); false when the user gave up.
using LoginPrompt = std::function<bool(QString& user, QString& password, const QString& reason)>;

void configure(rpc::TNetConnection& connection);
void setLoginPrompt(LoginPrompt prompt); // empty: the login dialog
void forgetLogin();

} // namespace ServerAccess

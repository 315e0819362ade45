#include "ServerAccess.h"

#include "HostSettings.h"
#include "LoginDialog.h"
#include "NetConnection.h"

namespace ServerAccess {

namespace {

struct State {
    LoginPrompt prompt;
    QString user;
    QString password;
    bool remembered = false;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void configure(rpc::TNetConnection& connection)
{
    rpc::TlsClientSettings tls;
    tls.caFile = HostSettings::TlsCaFile();
    tls.fingerprint = HostSettings::TlsFingerprint();
    tls.enabled = !tls.caFile.isEmpty() || !tls.fingerprint.isEmpty();
    connection.Tls = tls;
    // Credentials go only once a login was accepted: until then the server says whether it wants one.
    connection.User = state().remembered ? state().user : QString();
    connection.Password = state().remembered ? state().password : QString();
    connection.OnLogin = [](QString& user, QString& password, const QString& reason) {
        State& s = state();
        QString name = !user.isEmpty() ? user : HostSettings::User();
        QString secret;
        const bool ok = s.prompt ? s.prompt(name, secret, reason) : LoginDialog::ask(name, secret, reason);
        if (!ok) {
            return false;
        }
        user = name;
        password = secret;
        // Kept for the next connection of this session; wrong ones are asked again anyway.
        s.user = name;
        s.password = secret;
        s.remembered = true;
        return true;
    };
}

void setLoginPrompt(LoginPrompt prompt)
{
    state().prompt = std::move(prompt);
}

void forgetLogin()
{
    State& s = state();
    s.user.clear();
    s.password.clear();
    s.remembered = false;
}

} // namespace ServerAccess

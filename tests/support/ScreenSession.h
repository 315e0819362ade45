#pragma once

// What every test of a running screen shares, whichever way the screen was opened: a real
// lalur-server on a fresh demo database with the host settings pointed at it, scripted
// dialogs checked at the end, the user's hands (ScreenDriver) and the log of server calls.

#include "ScreenDriver.h"
#include "ScriptedDialogs.h"
#include "TestServer.h"

#include <QStringList>
#include <memory>

namespace rpc {
class TNetConnection;
}

namespace testsupport {

class ScreenSession {
public:
    // Starts the server (its extra arguments set before), points the host at it (pointHostAt),
    // forgets any login and installs the scripted dialogs. Throws when the
    // server does not start.
    void start();
    // The screen is open: the driver takes it, and its connection logs the calls from here on.
    void attach(classlib::TForm* form, rpc::TNetConnection* net);
    // The screen is about to close: the driver lets it go.
    void detach();
    // Fails the test on an unexpected or unused dialog answer; resets the host; stops the server.
    void finish();

    TestServer& server() { return m_server; }
    const TestServer& server() const { return m_server; }
    classlib::ScriptedDialogs& dialogs() { return *m_dialogs; }
    ScreenDriver& driver() { return *m_driver; }

    // Server methods called since the last markCalls() (or since attach).
    QStringList calls() const;
    void markCalls();

private:
    TestServer m_server;
    std::unique_ptr<classlib::ScriptedDialogs> m_dialogs;
    std::unique_ptr<ScreenDriver> m_driver;
    rpc::TNetConnection* m_net = nullptr;
    qsizetype m_mark = 0;
};

} // namespace testsupport

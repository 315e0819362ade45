/*
 * Carries a screen test through start(), attach(), detach() and finish(), in that order. The
 * connection is not owned, so detach() must drop it before the screen destroys it.
 */
#include "ScreenSession.h"

#include "HostSetUp.h"
#include "HostSettings.h"
#include "NetConnection.h"
#include "ServerAccess.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace testsupport {

void ScreenSession::start()
{
    m_server.start(true);
    pointHostAt(m_server);
    ServerAccess::forgetLogin();
    m_dialogs = std::make_unique<classlib::ScriptedDialogs>();
}

void ScreenSession::attach(classlib::TForm* form, rpc::TNetConnection* net)
{
    m_driver = std::make_unique<ScreenDriver>(form);
    m_net = net;
    if (m_net) {
        m_net->LogCalls = true;
        m_net->clearCallLog();
    }
    m_mark = 0;
    QApplication::processEvents();
}

void ScreenSession::detach()
{
    m_driver.reset();
    m_net = nullptr;
}

void ScreenSession::finish()
{
    if (m_dialogs) {
        // EXPECT lets the function go on after a failure, so the clean-up below still runs.
        EXPECT_TRUE(m_dialogs->unexpected().isEmpty()) << m_dialogs->unexpected().join(u'\n').toStdString();
        EXPECT_TRUE(m_dialogs->pending().isEmpty()) << m_dialogs->pending().join(u'\n').toStdString();
        m_dialogs.reset();
    }
    HostSettings::reset();
    ServerAccess::setLoginPrompt({});
    ServerAccess::forgetLogin();
    m_server.stop();
}

QStringList ScreenSession::calls() const
{
    // With five calls logged at the mark, mid(5) gives the sixth onwards.
    return m_net ? m_net->calledMethods().mid(m_mark) : QStringList();
}

void ScreenSession::markCalls()
{
    m_mark = m_net ? m_net->calledMethods().size() : 0;
}

} // namespace testsupport

#include "ScreenFixture.h"

#include "HostSetUp.h"

#include "HostSettings.h"
#include "TDBGrid.h"
#include "TForm.h"
#include "TPanel.h"

#include <QApplication>

void ScreenFixture::SetUp()
{
    ASSERT_NO_THROW(m_server.start(true));
    testsupport::pointHostAt(m_server);
    m_dialogs = std::make_unique<classlib::ScriptedDialogs>();
    Cli_fsc41500_Initialization();
    if (createScreenInSetUp()) {
        openScreen();
    }
}

void ScreenFixture::TearDown()
{
    destroyScreen();
    Cli_fsc41500_Finalization();
    EXPECT_TRUE(m_dialogs->unexpected().isEmpty()) << m_dialogs->unexpected().join(u'\n').toStdString();
    EXPECT_TRUE(m_dialogs->pending().isEmpty()) << m_dialogs->pending().join(u'\n').toStdString();
    m_dialogs.reset();
    HostSettings::reset();
    m_server.stop();
}

void ScreenFixture::openScreen()
{
    CriaLalurA();
    ASSERT_NE(frmLalurA, nullptr);
    m_driver = std::make_unique<testsupport::ScreenDriver>(frmLalurA);
    frmLalurA->netLalurA->LogCalls = true;
    frmLalurA->netLalurA->clearCallLog();
    m_mark = 0;
    QApplication::processEvents();
}

void ScreenFixture::destroyScreen()
{
    m_driver.reset();
    delete frmLalurA; // its destructor clears frmLalurA and boCriado
    QApplication::processEvents();
}

bool ScreenFixture::focus(QWidget* control)
{
    return m_driver->focus(control);
}

QWidget* ScreenFixture::focused() const
{
    return m_driver->focused();
}

void ScreenFixture::load()
{
    ASSERT_TRUE(focus(screen()->dbgPadrao)) << "the focus did not leave the header";
}

QStringList ScreenFixture::calls() const
{
    return screen()->netLalurA->calledMethods().mid(m_mark);
}

void ScreenFixture::markCalls()
{
    m_mark = screen()->netLalurA->calledMethods().size();
}

/*
 * Brings the session, the unit initialization and the screen up in that order for each test, and
 * takes them down in reverse.
 */
#include "ScreenFixture.h"

#include "TDBGrid.h"
#include "TForm.h"

#include <QApplication>

void ScreenFixture::SetUp()
{
    ASSERT_NO_THROW(m_session.start());
    Cli_fsc41500_Initialization();
    if (createScreenInSetUp()) {
        openScreen();
    }
}

void ScreenFixture::TearDown()
{
    destroyScreen();
    Cli_fsc41500_Finalization();
    m_session.finish();
}

void ScreenFixture::openScreen()
{
    CriaLalurA();
    ASSERT_NE(frmLalurA, nullptr);
    m_session.attach(frmLalurA, frmLalurA->netLalurA);
}

void ScreenFixture::destroyScreen()
{
    // The session was given pointers to the form, so it lets go before they dangle.
    m_session.detach();
    // Deleting null does nothing, so TearDown can follow a test that already destroyed the screen.
    delete frmLalurA; // its destructor clears frmLalurA and boCriado
    QApplication::processEvents();
}

bool ScreenFixture::focus(QWidget* control)
{
    return driver().focus(control);
}

QWidget* ScreenFixture::focused() const
{
    return frmLalurA ? frmLalurA->ActiveControl() : nullptr;
}

void ScreenFixture::load()
{
    ASSERT_TRUE(focus(screen()->dbgPadrao)) << "the focus did not leave the header";
}

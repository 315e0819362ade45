/*
 * Builds and takes down the world of a Part B screen test. SetUp goes from server to settings,
 * dialogs and screen, each needing the one before, and TearDown goes back the other way. The
 * helpers read the grid as displayed text, so they compare what a user sees.
 */
#include "ParteBFixture.h"

#include "HostSetUp.h"

#include "HostSettings.h"
#include "ScreenLinks.h"
#include "TDBGrid.h"
#include "TPageControl.h"
#include "TTabSheet.h"

#include <QApplication>

void ParteBFixture::SetUp()
{
    ASSERT_NO_THROW(m_server.start(true));
    testsupport::pointHostAt(m_server);
    m_dialogs = std::make_unique<classlib::ScriptedDialogs>();
    // Records the request instead of opening a second screen.
    ScreenLinks::setOpenAdjustment(
        [this](const QString& company, const QDate& from, const QDate& to, const QString& tax, double nr) {
            opened.append({company, tax, from, to, nr});
            return 0;
        });
    Cli_parteb_Initialization();
    CriaParteB();
    ASSERT_NE(frmParteB(), nullptr);
    m_driver = std::make_unique<testsupport::ScreenDriver>(frmParteB());
    frmParteB()->netParteB->LogCalls = true;
    QApplication::processEvents();
}

void ParteBFixture::TearDown()
{
    m_driver.reset();
    delete frmParteB();
    QApplication::processEvents();
    Cli_parteb_Finalization();
    ScreenLinks::setOpenAdjustment({});
    // Checked after the screen is gone, so dialogs raised while closing count too; an answer left
    // unused also fails the test.
    EXPECT_TRUE(m_dialogs->unexpected().isEmpty()) << m_dialogs->unexpected().join(u'\n').toStdString();
    EXPECT_TRUE(m_dialogs->pending().isEmpty()) << m_dialogs->pending().join(u'\n').toStdString();
    m_dialogs.reset();
    HostSettings::reset();
    m_server.stop();
}

void ParteBFixture::load()
{
    ASSERT_TRUE(driver().focus(screen()->dbgPadrao)) << "the focus did not leave the header";
}

int ParteBFixture::rowOf(classlib::TDBGrid* grid, const QString& code) const
{
    for (int r = 0; r < testsupport::ScreenDriver::rowCount(grid); ++r) {
        // The code must be written as the grid shows it, dots included.
        if (testsupport::ScreenDriver::cellText(grid, r, QStringLiteral("CDCONTCTBLB")) == code) {
            return r;
        }
    }
    return -1;
}

QString ParteBFixture::figures(const QString& code) const
{
    const int r = rowOf(screen()->dbgPadrao, code);
    if (r < 0) {
        // A text no account can show, so a comparison fails readably.
        return QStringLiteral("(sem linha)");
    }
    QStringList out;
    for (const char* f : {"VRSALDOINI", "IDDCSALDOINI", "VRPARTEA", "IDDCPARTEA", "VRPARTEB", "IDDCPARTEB",
                          "VRSALDOFIM", "IDDCSALDOFIM"}) {
        out << testsupport::ScreenDriver::cellText(screen()->dbgPadrao, r, QString::fromLatin1(f));
    }
    return out.join(QLatin1Char(' '));
}

void ParteBFixture::openDetail()
{
    ASSERT_TRUE(screen()->pgcPadrao->SelectTab(screen()->tshFormulario->PageIndex()));
    ASSERT_EQ(screen()->pgcPadrao->ActivePage(), screen()->tshFormulario);
}

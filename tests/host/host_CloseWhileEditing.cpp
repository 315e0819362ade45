// The host closed as a whole (its window's close button, Alt+F4, "Janela > Sair") while the
// screen has a row in edit: the screen's question decides whether the host closes.
#include "HostMainWindow.h"
#include "HostSettings.h"
#include "ScreenDriver.h"
#include "ScriptedDialogs.h"
#include "TDBGrid.h"
#include "TForm.h"
#include "TestPaths.h"
#include "TestServer.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class HostCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_THROW(server.start(true));
        HostSettings::reset();
        HostSettings::setEmprProc(QStringLiteral("01"));
        HostSettings::setWebURL(QStringLiteral("127.0.0.1"));
        HostSettings::setWebPort(server.port());
        HostSettings::setDatabase(server.databasePath());
        dialogs = std::make_unique<classlib::ScriptedDialogs>();
        window = std::make_unique<HostMainWindow>(QString::fromLatin1(testsupport::modulesDir()));
        window->resize(1280, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(window->openModule(QStringLiteral("fsc41500")));
        screen = window->findChild<classlib::TForm*>(QStringLiteral("frmLalurA"));
        ASSERT_NE(screen, nullptr);
        driver = std::make_unique<testsupport::ScreenDriver>(screen);
    }
    void TearDown() override
    {
        driver.reset();
        window.reset();
        EXPECT_TRUE(dialogs->unexpected().isEmpty()) << dialogs->unexpected().join(u'\n').toStdString();
        EXPECT_TRUE(dialogs->pending().isEmpty()) << dialogs->pending().join(u'\n').toStdString();
        dialogs.reset();
        HostSettings::reset();
        server.stop();
    }
    QString storedHistory()
    {
        return server.query(QStringLiteral("SELECT DSHISTLANC FROM LANCPARTEA WHERE NRSEQLALURA = 8"))
            .value(0)
            .value(0)
            .toString();
    }
    // Leaves the header (the list loads), clicks the history of the last row (2.12) and types.
    void typeOverHistory(const QString& text)
    {
        auto* grid = screen->findChild<classlib::TDBGrid*>(QStringLiteral("dbgPadrao"));
        ASSERT_TRUE(driver->focus(grid));
        const int last = testsupport::ScreenDriver::rowCount(grid) - 1;
        ASSERT_EQ(testsupport::ScreenDriver::cellText(grid, last, QStringLiteral("CDLANCAMENT")),
                  QStringLiteral("5.01"));
        ASSERT_TRUE(driver->selectCell(grid, last - 1, QStringLiteral("DSHISTLANC")));
        driver->typeIntoCell(grid, QStringLiteral("DSHISTLANC"), text);
    }
    void chooseSair()
    {
        QMenu* janela = nullptr;
        for (QAction* a : window->menuBar()->actions()) {
            if (a->text() == QStringLiteral("&Janela")) {
                janela = a->menu();
            }
        }
        ASSERT_NE(janela, nullptr);
        for (QAction* a : janela->actions()) {
            if (a->text() == QStringLiteral("Sair")) {
                a->trigger();
            }
        }
        testsupport::ScreenDriver::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testsupport::TestServer server;
    std::unique_ptr<classlib::ScriptedDialogs> dialogs;
    std::unique_ptr<HostMainWindow> window;
    QPointer<classlib::TForm> screen;
    std::unique_ptr<testsupport::ScreenDriver> driver;
};

TEST_F(HostCloseTest, CancelarKeepsTheHostOpenAndSimSavesBeforeItCloses)
{
    typeOverHistory(QStringLiteral("Gravado ao sair"));
    dialogs->expectMessage(classlib::mrCancel, QStringLiteral("Deseja gravar as alterações?"));
    window->close(); // the main window's close button or Alt+F4
    testsupport::ScreenDriver::processEvents();
    EXPECT_TRUE(window->isVisible()) << "the host stays";
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(storedHistory(), QStringLiteral("Ajuste de exercícios anteriores"));

    dialogs->expectMessage(classlib::mrYes, QStringLiteral("Deseja gravar as alterações?"));
    chooseSair();
    EXPECT_TRUE(dialogs->pending().isEmpty());
    EXPECT_FALSE(window->isVisible()) << "the host closed";
    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(storedHistory(), QStringLiteral("Gravado ao sair"));
}

TEST_F(HostCloseTest, NaoDiscardsTheEditAndCloses)
{
    typeOverHistory(QStringLiteral("Descartado"));
    dialogs->expectMessage(classlib::mrNo, QStringLiteral("Deseja gravar as alterações?"));
    window->close();
    testsupport::ScreenDriver::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedHistory(), QStringLiteral("Ajuste de exercícios anteriores"));
}

} // namespace

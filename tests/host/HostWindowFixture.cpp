/*
 * Brings up the host's main window against a freshly started server and opens one module screen in
 * it, so that tests can drive it through its menu and grids. Server, settings and scripted dialogs
 * are in place before the window is built, and the screen is looked up once the module is open.
 * Teardown drops the driver and the window first, then checks the dialog script, then resets the
 * settings and stops the server.
 */
#include "HostWindowFixture.h"

#include "HostSetUp.h"
#include "HostSettings.h"
#include "TDBGrid.h"
#include "TestPaths.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

void HostWindowFixture::SetUp()
{
    ASSERT_NO_THROW(server.start(true));
    testsupport::pointHostAt(server);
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

void HostWindowFixture::TearDown()
{
    driver.reset();
    window.reset();
    EXPECT_TRUE(dialogs->unexpected().isEmpty()) << dialogs->unexpected().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs->pending().isEmpty()) << dialogs->pending().join(u'\n').toStdString();
    dialogs.reset();
    HostSettings::reset();
    server.stop();
}

void HostWindowFixture::chooseMenu(const QString& menu, const QString& entry)
{
    for (QAction* m : window->menuBar()->actions()) {
        if (m->text() == menu && m->menu()) {
            for (QAction* a : m->menu()->actions()) {
                if (a->text() == entry) {
                    a->trigger();
                    testsupport::ScreenDriver::processEvents();
                    // Runs the pending deleteLater() calls at once, so a QPointer to an object the
                    // action disposed of is already null when this returns.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return;
                }
            }
        }
    }
    ADD_FAILURE() << "no menu entry " << entry.toStdString();
}

classlib::TDBGrid* HostWindowFixture::grid(const char* name) const
{
    return screen ? screen->findChild<classlib::TDBGrid*>(QString::fromLatin1(name)) : nullptr;
}

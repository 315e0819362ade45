/*
 * Sets up the host's Fiscal menu over a server with demo data, and offers the steps a test takes
 * as a user: choosing a menu entry, typing and clicking. SetUp fills a database file, starts the
 * server on it, points the host there and then shows a main window. TearDown takes this apart in
 * reverse, with windows gone before the modules are unloaded.
 */
#include "FiscalFixture.h"

#include "HostSetUp.h"

#include "Database.h"
#include "DemoData.h"
#include "DemoDataFindings.h"
#include "EcfFindingsWindow.h"
#include "HostSettings.h"
#include "Schema.h"
#include "THostApplication.h"
#include "TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

void FiscalFixture::SetUp()
{
    // The demo as lalur-server --init-demo makes it: company 02 holds the findings.
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fiscal.db"));
    {
        // The block closes this connection before the server opens the same file.
        server::Database db(server::DatabaseSettings{path, false});
        server::Schema::upgrade(db);
        const int year = QDate::currentDate().year();
        server::DemoData::fill(db, year);
        server::DemoDataFindings::fill(db, year);
    }
    server.start(false, path);
    testsupport::pointHostAt(server);
    // The company must be 02, since that is where the demo has its findings.
    HostSettings::setEmprProc(QStringLiteral("02"));
    dialogs = std::make_unique<classlib::ScriptedDialogs>();
    window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QMdiArea(window.get()));
    fiscal = window->menuBar()->addMenu(QStringLiteral("&Fiscal"));
    loader = std::make_unique<PackageLoader>(QString::fromLatin1(testsupport::modulesDir()));
    menu = new FiscalMenu(fiscal, *loader, window.get());
    Application().SetMainForm(window.get());
    window->resize(1280, 800);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void FiscalFixture::TearDown()
{
    // Without a window, as when SetUp stopped early, there is nothing to close.
    if (auto* area = qobject_cast<QMdiArea*>(window ? window->centralWidget() : nullptr)) {
        area->closeAllSubWindows();
    }
    // Widgets closed with deleteLater are destroyed here, while the modules holding their code are
    // still loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs->unexpected().isEmpty()) << dialogs->unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs->pending().isEmpty()) << dialogs->pending().join(QLatin1Char('\n')).toStdString();
    Application().SetMainForm(nullptr);
    window.reset();
    if (loader) {
        loader->unload();
    }
    loader.reset();
    dialogs.reset();
    HostSettings::reset();
}

void FiscalFixture::chooseMenu(QAction* entry)
{
    QMenuBar* bar = window->menuBar();
    // A real click on the menu's title; the entry has a position to click once the popup is
    // visible.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fiscal->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([this]() { return fiscal->isVisible(); }, 3000));
    QTest::mouseClick(fiscal, Qt::LeftButton, {}, fiscal->actionGeometry(entry).center());
}

// Returns the first visible window of this type, or null if none is open.
EcfFindingsWindow* FiscalFixture::findingsWindow()
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* f = qobject_cast<EcfFindingsWindow*>(w); f && f->isVisible()) {
            return f;
        }
    }
    return nullptr;
}

void FiscalFixture::retype(QWidget* edit, const QString& text)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(edit);
    if (auto* combo = qobject_cast<QComboBox*>(edit)) {
        // A combo box that is not editable has no line edit, and the check below then fails.
        line = combo->lineEdit();
    }
    ASSERT_NE(line, nullptr);
    line->setFocus();
    // Selects the old text so that the new one replaces it.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

void FiscalFixture::click(QWidget* parent, const char* buttonName)
{
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    QTest::mouseClick(button, Qt::LeftButton);
}

// In the host's child window: after a click on the navigator of the detail page, the page keys
// still switch the pages (the child window's frame does not keep the focus).
#include "HostWindowFixture.h"

#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QTest>

namespace {

class HostNavigatorTest : public HostWindowFixture {};

TEST_F(HostNavigatorTest, ThePageKeysWorkAfterTheNavigatorWasClicked)
{
    auto* pages = screen->findChild<classlib::TPageControl*>(QStringLiteral("pgcPadrao"));
    auto* list = screen->findChild<classlib::TTabSheet*>(QStringLiteral("tshFolhaDados"));
    auto* detail = screen->findChild<classlib::TTabSheet*>(QStringLiteral("tshFormulario"));
    auto* navigator = screen->findChild<classlib::TDBNavigator*>(QStringLiteral("dbnPadrao"));
    ASSERT_TRUE(pages && list && detail && navigator);
    // Two ways back from the detail page to the list. Qt reports Tab with Shift held as
    // Key_Backtab, so the first case must send that key.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier},
    };
    ASSERT_TRUE(driver->focus(grid("dbgPadrao"))) << "the list loads";
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // Each round starts on the first row, so the navigator's Next button has a row to go to.
        ASSERT_TRUE(driver->selectCell(grid("dbgPadrao"), 0, QStringLiteral("CDLANCAMENT"))); // 2.02
        driver->pressKey(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(pages->ActivePage(), detail);
        QTest::mouseClick(navigator->Button(classlib::TDBNavigator::nbNext), Qt::LeftButton);
        testsupport::ScreenDriver::processEvents();
        ASSERT_EQ(pages->ActivePage(), detail);
        // Makes sure the focus is still within the screen before the key is sent; without this a
        // failure below could not be told from keys sent elsewhere. With no focus widget at all it
        // fails too.
        ASSERT_TRUE(screen->isAncestorOf(QApplication::focusWidget()))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        driver->pressKey(k.key, k.modifiers);
        // EXPECT lets the loop go on: if the key did nothing, the list page is selected by hand so
        // that the other key is still tried from the right start.
        EXPECT_EQ(pages->ActivePage(), list);
        if (pages->ActivePage() != list) {
            ASSERT_TRUE(pages->SelectTab(list->PageIndex()));
        }
    }
}

} // namespace

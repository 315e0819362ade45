// The screen in the host's window made small (down to 1024 by 600): nothing of the header, the
// toolbar or the totals is cut, the grids shrink and scroll. The print preview fits the screen.
#include "HostWindowFixture.h"

#include "TDBGrid.h"
#include "TPageControl.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

class HostWindowSizeTest : public HostWindowFixture {
protected:
    // Gives nullptr for an unknown name, so callers check it before measuring.
    QWidget* child(const char* name) const { return screen->findChild<QWidget*>(QString::fromLatin1(name)); }
    // The part of the widget the user sees: inside the main window and inside every parent.
    static QRect visiblePart(QWidget* w)
    {
        // At each step r is in the coordinates of p: it is clipped to p and then shifted into
        // those of its parent, ending in window coordinates. A widget 100 wide at x = 950 of a
        // window 1024 wide keeps 74.
        QRect r = w->rect();
        for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
            r = r.intersected(p->rect());
            r.translate(p->pos());
        }
        return r.intersected(w->window()->rect());
    }
    // The visibility test is needed as well: a widget on a page that is not shown can have a
    // rectangle that fits.
    static bool wholeVisible(QWidget* w) { return w->isVisible() && visiblePart(w).size() == w->size(); }
};

TEST_F(HostWindowSizeTest, NothingIsCutDownTo1024By600)
{
    ASSERT_TRUE(driver->focus(grid("dbgPadrao"))) << "the list loads";
    auto* pages = screen->findChild<classlib::TPageControl*>(QStringLiteral("pgcPadrao"));
    auto* detail = screen->findChild<classlib::TTabSheet*>(QStringLiteral("tshFormulario"));
    for (const QSize size : {QSize(1024, 700), QSize(1024, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->resize(size);
        testsupport::ScreenDriver::processEvents(50);
        // A window does not go below its minimum size, so an unchanged request proves that the
        // layout allows it. The checks after it would mean nothing at another size.
        ASSERT_EQ(window->size(), size) << "the window can be made that small";
        for (const char* name : {"medCdEmpresa", "btpEmpresa", "medNmEmpresa", "depInicial", "depFinal", "cboTributo",
                                 "lblTributo", "lblCodTela", "sbtIncluir", "sbtImprimir", "btnImportar", "nedAdicao",
                                 "lblExclusao", "nedExclusao", "dbnPadrao"}) {
            QWidget* w = child(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(wholeVisible(w)) << name << " is cut: " << visiblePart(w).width() << "x"
                                         << visiblePart(w).height() << " of " << w->width() << "x" << w->height();
        }
        // The list shrinks and scrolls: its Valor column is reached by its scroll bar.
        classlib::TDBGrid* list = grid("dbgPadrao");
        EXPECT_TRUE(wholeVisible(list)) << "the grid itself fits; its columns scroll";
        // Fitting is not enough for the list: a grid squeezed to nothing would also fit, so room
        // for three rows is asked for.
        EXPECT_GE(list->viewport()->height(), 3 * list->rowHeight(0));
        // The detail page fits too.
        ASSERT_TRUE(driver->selectCell(list, 2, QStringLiteral("CDLANCAMENT"))); // 2.03, relationship 3
        // Widgets of a page count as visible only while it is the selected one, so the page is
        // changed before its fields are measured.
        ASSERT_TRUE(pages->SelectTab(detail->PageIndex()));
        testsupport::ScreenDriver::processEvents(20);
        for (const char* name :
             {"dbeContaParteB", "btpContCtbl", "dbgContasLancParteA", "dbgLancContas", "medTotLancA"}) {
            QWidget* w = child(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(wholeVisible(w)) << name << " is cut: " << visiblePart(w).width() << "x"
                                         << visiblePart(w).height() << " of " << w->width() << "x" << w->height();
        }
        // Back to the first page, because the next size starts by measuring the list there.
        ASSERT_TRUE(pages->SelectTab(0));
    }
}

TEST_F(HostWindowSizeTest, ThePrintPreviewFitsTheScreen)
{
    ASSERT_TRUE(driver->focus(grid("dbgPadrao")));
    // The screen without the parts the desktop reserves, such as a task bar.
    const QRect available = window->screen()->availableGeometry();
    QRect shown;
    dialogs->expectModal([&](QWidget* preview) {
        // Taken while the preview is open, with its title bar and borders; the copy is still there
        // after the handler has closed it.
        shown = preview->frameGeometry();
        return classlib::mrCancel;
    });
    ASSERT_TRUE(driver->clickButton(QStringLiteral("sbtListaA")));
    // If no preview came up, shown would be an empty rectangle; this names that cause apart from a
    // preview that is too large.
    EXPECT_TRUE(dialogs->pending().isEmpty()) << "the preview opened";
    EXPECT_TRUE(available.contains(shown))
        << "preview " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " on "
        << available.width() << "x" << available.height();
}

} // namespace

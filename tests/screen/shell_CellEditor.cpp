// Showing a cell's editor (a second click on the current cell, F2, Enter) changes nothing:
// the row goes into edit only with the first change typed.
#include "ScreenFixture.h"

#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QTest>

using classlib::TDataSetState;

namespace {

// Starts each test with the screen open and its data loaded, and adds a plain mouse click on a
// cell.
class CellEditorTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before load() uses a screen that may not be there.
        if (!HasFatalFailure()) {
            load();
        }
    }
    void clickCell(classlib::TDBGrid* grid, int row, const QString& field)
    {
        // The row counts from 0, so row 1 is the second one. visualRect() is in viewport
        // coordinates, which is why the click goes to the viewport and not to the grid. Nothing is
        // scrolled into view here; the tests select the cell first.
        const QRect rect = grid->visualRect(grid->model()->index(row, grid->ColumnByFieldName(field)->Index()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        testsupport::ScreenDriver::processEvents();
    }
};

TEST_F(CellEditorTest, ShowingTheEditorChangesNothingUntilSomethingIsTyped)
{
    TfrmLalurA* s = screen();
    // Each case names a cell and the action that should bring up its editor.
    const struct {
        const char* name;
        const char* field;
        std::function<void()> show;
    } cases[] = {
        {"second click on the history", "DSHISTLANC",
         [&] { clickCell(s->dbgPadrao, 1, QStringLiteral("DSHISTLANC")); }},
        {"second click on the relationship", "IDRELACAO",
         [&] { clickCell(s->dbgPadrao, 1, QStringLiteral("IDRELACAO")); }},
        {"F2 on the amount", "VRLANCAMENT", [&] { driver().pressKey(Qt::Key_F2); }},
        {"Enter on the date", "DTLANCAMENT", [&] { driver().pressKey(Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromLatin1(c.field);
        // Makes the cell current first, so that a click in show() is the second one on it and a
        // key acts on this cell.
        ASSERT_TRUE(driver().selectCell(s->dbgPadrao, 1, field));
        // Marked after the selection, so the check for no calls covers only the showing of the
        // editor.
        markCalls();
        c.show();
        // Fatal, because without an editor the checks below would pass without proving anything.
        ASSERT_NE(s->dbgPadrao->Editor(), nullptr) << "the editor is shown";
        EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
        EXPECT_FALSE(s->sbtConfirmar->isEnabled());
        EXPECT_FALSE(s->sbtCancelar->isEnabled());
        EXPECT_TRUE(s->medCdEmpresa->isEnabled()) << "the header stays on";
        EXPECT_TRUE(s->sbtIncluir->isEnabled());
        EXPECT_TRUE(calls().isEmpty());
        // Leaving the cell with nothing typed leaves the row as it was.
        driver().pressKey(Qt::Key_Escape);
        EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
        // Escape with nothing typed must not bring up the question about cancelling.
        EXPECT_TRUE(dlg().shownTexts().isEmpty());
    }
}

TEST_F(CellEditorTest, TheFirstKeyTypedPutsTheRowInEdit)
{
    TfrmLalurA* s = screen();
    ASSERT_TRUE(driver().selectCell(s->dbgPadrao, 1, QStringLiteral("DSHISTLANC")));
    // Read before the editor opens; both the editor's text and the stored value are compared with
    // it.
    const QString before = s->cdsLancParteADSHISTLANC->AsString();
    clickCell(s->dbgPadrao, 1, QStringLiteral("DSHISTLANC"));
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    // Puts the cursor after the last character, so the key typed next is appended, and shows that
    // a cursor key alone does not start an edit.
    driver().pressKey(Qt::Key_End);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse) << "moving the cursor changes nothing";
    driver().typeText(QStringLiteral("!"));
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    EXPECT_EQ(s->dbgPadrao->EditorText(), before + QStringLiteral("!")) << "typed where the cursor was";
    EXPECT_TRUE(s->sbtConfirmar->isEnabled());
    // The reverse of the browse state checked in the test above: the header is locked while the
    // row is in edit.
    EXPECT_FALSE(s->medCdEmpresa->isEnabled());
    // F10 saves the row, as the return to browse and the stored text below show.
    driver().pressKey(Qt::Key_F10);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    // Read from the server's database by the row's key, so it proves the save and not just what
    // the screen holds.
    EXPECT_EQ(server()
                  .query(QStringLiteral("SELECT DSHISTLANC FROM LANCPARTEA WHERE NRSEQLALURA = ?"),
                         {s->cdsLancParteANRSEQLALURA->AsFloat()})
                  .value(0)
                  .value(0)
                  .toString(),
              before + QStringLiteral("!"));
}

} // namespace

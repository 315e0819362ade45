// The screen at the keyboard: typing into masked cells, the focus when the screen hides
// what holds it, the menu, Verify during an edit and the keyboard routes to pages and lists.
#include "ScreenFixture.h"

#include "TBtnPesquisa.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDateEditPlus.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using classlib::mrYes;
using classlib::TDataSetState;
using classlib::TDBNavigator;

namespace {

// Uses the screen from the keyboard and follows where the focus ends up. SetUp loads the list;
// tests then click a row by its sequence number, open the detail page if needed, send keys and
// read the cell editor, the dataset state and the focus. Two notions of focus are compared: the
// screen's active control through focused(), and the widget Qt itself reports. They can differ
// when a focused control is hidden. Tests that leave a row in insert or edit cancel it again,
// either on the dataset or through the button and its question.
class KeyboardTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (!HasFatalFailure()) {
            load();
        }
    }
    // Makes the adjustment with that sequence number current by clicking its row.
    void clickRow(double nrseq)
    {
        ASSERT_TRUE(driver().selectRowWhere(screen()->dbgPadrao, QStringLiteral("NRSEQLALURA"), nrseq))
            << "no adjustment " << nrseq;
    }
    void clickDetailTab() { ASSERT_TRUE(driver().clickTab(screen()->pgcPadrao, screen()->tshFormulario)); }
    // Gives an empty text when there is no active control, so that a table can expect this state
    // and a failure prints a name and not an address.
    QString focusedName() const
    {
        QWidget* w = focused();
        return w ? w->objectName() : QString();
    }
    // The widget that really gets the keys. It can be a container, such as the detail page, while
    // focusedName() is empty.
    QString qtFocusName() const
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    int rows() const { return screen()->cdsLancParteA->RecordCount(); }
};

// Derived from ScreenFixture and not from KeyboardTest, because the load in that SetUp would move
// the focus out of the header before the test begins.
class HeaderKeysTest : public ScreenFixture {};

TEST_F(HeaderKeysTest, TypingThroughTheHeaderWithTabLoadsOnLeavingIt)
{
    TfrmLalurA* s = screen();
    EXPECT_EQ(focused(), s->medCdEmpresa) << "the screen opens on the company code";
    driver().typeText(QStringLiteral("01"));
    // The controls in the order Tab must reach them, each with the digits typed there.
    const std::vector<std::pair<QWidget*, QString>> stops = {
        {s->depInicial, QStringLiteral("01012026")},
        {s->depFinal, QStringLiteral("30062026")},
    };
    for (const auto& [control, typed] : stops) {
        driver().pressTab();
        // The lookup button lies between the code and the dates and may take the focus; a second
        // Tab goes past it. Any other control in between fails the check below.
        if (focused() == s->btpEmpresa) {
            driver().pressTab(); // the lookup button is a stop of its own
        }
        ASSERT_EQ(focused(), control) << control->objectName().toStdString();
        driver().typeText(typed);
    }
    EXPECT_EQ(s->depFinal->Text(), QStringLiteral("30/06/2026"));
    // Goes back one field to see that the start date kept its value after being left and that
    // Shift+Tab runs the same way in reverse.
    driver().pressBacktab();
    EXPECT_EQ(focused(), s->depInicial);
    EXPECT_EQ(s->depInicial->Text(), QStringLiteral("01/01/2026"));
    markCalls();
    // Tabs on until the focus is out of the header panel or a call has been logged, so the test
    // does not depend on how many stops are left after the dates.
    while (s->panEmpresa->isAncestorOf(focused()) && calls().isEmpty()) {
        driver().pressTab();
    }
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), 5) << "the first half of the year";
}

// Demo list of company 01, IRPJ: 4 (relationship 2), 1 (1), 6 (3), 5 (2), 2 (1), 7 (4), 8 (4), 3 (1).

TEST_F(KeyboardTest, TypingADateIntoTheListsDateCell)
{
    // A new row and an existing one are both covered, and the slashes may be typed or left out:
    // 15032026 and 15/03/2026 must store the same day.
    const struct {
        const char* name;
        bool newRow;
        const char* typed;
        QDate stored;
    } cases[] = {
        {"new row, digits", true, "15032026", QDate(2026, 3, 15)},
        {"new row, with slashes", true, "15/03/2026", QDate(2026, 3, 15)},
        {"filled row in edit", false, "10032026", QDate(2026, 3, 10)},
    };
    TfrmLalurA* s = screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(4);
        driver().click(c.newRow ? s->sbtIncluir : s->sbtAlterar);
        ASSERT_NE(s->cdsLancParteA->State(), TDataSetState::Browse);
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DTLANCAMENT"), QString::fromLatin1(c.typed));
        // Looked at before Tab, while the cell is still open: the mask has to show 10032026 as
        // 10/03/2026 already.
        EXPECT_EQ(s->dbgPadrao->EditorText(), QDate(c.stored).toString(QStringLiteral("dd/MM/yyyy")));
        // Leaving the cell hands the text over to the field, so the stored value can be checked
        // after this key and not before.
        driver().pressTab();
        EXPECT_EQ(classlib::daysToDate(s->cdsLancParteADTLANCAMENT->AsDateTime()), c.stored);
        driver().pressKey(Qt::Key_Escape); // back to the list as it was
        // Escape may close no more than the cell or take back the whole row. The cancel question
        // is lined up just when the set is still in insert or edit, since otherwise the button has
        // nothing to cancel.
        if (s->cdsLancParteA->State() != TDataSetState::Browse) {
            dlg().expectMessage(mrYes, QStringLiteral("Confirma o cancelamento"));
            driver().click(s->sbtCancelar);
        }
        ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    }
}

TEST_F(KeyboardTest, TypingIntoTheDetailGridsMaskedCells)
{
    TfrmLalurA* s = screen();
    // Built after screen() because the rows hold pointers to its grids. Both fields are masked:
    // 411010005 has to come out as 4.1.1.01.0005, split 4, 1, 1, 01, 0005.
    const struct {
        const char* name;
        classlib::TDBGrid* grid;
        const char* field;
        const char* clicked; // another cell of the grid, clicked to give it the focus
        const char* typed;
        const char* stored; // the field's text after Tab
    } cases[] = {
        {"account code of a new line", s->dbgContasLancParteA, "CDCONTCTBL", "NMCONTCTBL", "411010005",
         "4.1.1.01.0005"},
        {"date of a new entry", s->dbgLancContas, "DTLANCCONT", "NRLANCCONT", "10032026", "10/03/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each turn from the list page with adjustment 4 chosen again, so the second grid
        // does not inherit what the first case left.
        ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
        clickRow(4);
        clickDetailTab();
        ASSERT_TRUE(driver().selectCell(c.grid, 0, QString::fromLatin1(c.clicked)));
        // The key acts on the grid that has the focus, which is why a cell of it is clicked first;
        // the next check shows that the right set went into insert.
        driver().pressKey(Qt::Key_F3); // Incluir
        ASSERT_EQ(c.grid->DataSet()->State(), TDataSetState::Insert);
        driver().typeIntoCell(c.grid, QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        driver().pressTab();
        EXPECT_EQ(c.grid->DataSet()->FieldByName(QString::fromLatin1(c.field))->DisplayText().toStdString(), c.stored);
        // The detail row is dropped first, then the adjustment if the include had put it out of
        // browse as well.
        c.grid->DataSet()->Cancel();
        if (s->cdsLancParteA->State() != TDataSetState::Browse) {
            s->cdsLancParteA->Cancel();
        }
    }
}

// What hides or changes the control holding the focus, and what the user then sees.
TEST_F(KeyboardTest, HidingTheFocusedControlNeitherEntersTheHeaderNorReloads)
{
    TfrmLalurA* s = screen();
    // The expected rows follow from the demo order 4, 1, 6: next from 4 and prior from 6 both land
    // on 1, whose page has no lines or entries, so the focused grid vanishes. Verify started on 1
    // ends on 4, the first row, where the Part B panel is hidden. Include adds a ninth row
    // numbered 17 and brings the list page to the front.
    const struct {
        const char* name;
        double current;
        // Kept as functions because they have to run inside the loop, after the row is chosen and
        // its detail page is open.
        std::function<void()> focusIt;
        std::function<void()> hideIt;
        double currentAfter;
        int rowsAfter;
        QStringList calls;
        bool detailPage;
        const char* activeAfter; // "": no active control, the focus rests on a container
        const char* qtFocusAfter;
    } cases[] = {
        {"account lines, navigator next to relationship 1",
         4,
         [&] { ASSERT_TRUE(driver().selectCell(s->dbgContasLancParteA, 0, QStringLiteral("CDCONTCTBL"))); },
         [&] { driver().click(s->dbnPadrao->Button(TDBNavigator::nbNext)); },
         1,
         8,
         {},
         true,
         "",
         "tshFormulario"},
        {"entries, navigator prior to relationship 1",
         6,
         [&] { ASSERT_TRUE(driver().selectCell(s->dbgLancContas, 0, QStringLiteral("DTLANCCONT"))); },
         [&] { driver().click(s->dbnPadrao->Button(TDBNavigator::nbPrior)); },
         1,
         8,
         {},
         true,
         "",
         "tshFormulario"},
        {"Part B account, Verify",
         1,
         [&] { ASSERT_TRUE(focus(s->dbeContaParteB)); },
         [&] { driver().click(s->sbtVerificar); },
         4,
         8,
         {QStringLiteral("GetLancParteA")},
         true,
         "",
         "tshFormulario"},
        {"Part B account, Include",
         1,
         [&] { ASSERT_TRUE(focus(s->dbeContaParteB)); },
         [&] { driver().click(s->sbtIncluir); },
         17,
         9,
         {QStringLiteral("getProximoCodigo")},
         false,
         "dbgPadrao",
         "dbgPadrao"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
        clickRow(c.current);
        clickDetailTab();
        c.focusIt();
        // Marked after the focus step, so the detail page's own load is left out and just the
        // calls of the hiding step are compared.
        markCalls();
        c.hideIt();
        // If Qt had passed the focus to the header, the list would have been emptied, and leaving
        // the header would have added a GetLancParteA.
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(rows(), c.rowsAfter) << "the list was not emptied";
        EXPECT_EQ(s->cdsLancParteANRSEQLALURA->AsFloat(), c.currentAfter);
        EXPECT_EQ(s->pgcPadrao->ActivePage() == s->tshFormulario, c.detailPage);
        EXPECT_FALSE(s->panEmpresa->isAncestorOf(QApplication::focusWidget()))
            << "focus " << qtFocusName().toStdString();
        EXPECT_EQ(focusedName().toStdString(), c.activeAfter);
        EXPECT_EQ(qtFocusName().toStdString(), c.qtFocusAfter);
        // The Include case leaves its new row open; it is dropped on the dataset, without the
        // question the cancel button asks.
        if (s->cdsLancParteA->State() == TDataSetState::Insert) {
            s->cdsLancParteA->Cancel();
        }
    }
}

TEST_F(KeyboardTest, ConfirmFromThePartBFieldSavesOnlyThatAdjustment)
{
    TfrmLalurA* s = screen();
    clickRow(1);
    clickDetailTab();
    driver().click(s->sbtAlterar);
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    ASSERT_TRUE(focus(s->dbeContaParteB));
    // From here on a GetLancParteA would mean that confirming sent the focus through the header
    // while the buttons and fields changed state.
    markCalls();
    driver().click(s->sbtConfirmar);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_FALSE(calls().contains(QStringLiteral("GetLancParteA")));
    // Still on the same adjustment, with the list at its eight rows.
    EXPECT_EQ(s->cdsLancParteANRSEQLALURA->AsFloat(), 1);
    EXPECT_EQ(rows(), 8);
}

TEST_F(KeyboardTest, VerifyIsOffWhileAnAdjustmentIsEdited)
{
    TfrmLalurA* s = screen();
    clickRow(1);
    driver().click(s->sbtAlterar);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Mudado"));
    EXPECT_FALSE(s->sbtVerificar->isEnabled());
    markCalls();
    // A click on the disabled button must do nothing: no call goes out, the edit stays open and
    // the typed text is still in the cell's editor.
    driver().click(s->sbtVerificar);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    EXPECT_EQ(s->dbgPadrao->EditorText(), QStringLiteral("Mudado"));
    dlg().expectMessage(mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().click(s->sbtCancelar);
    EXPECT_TRUE(s->sbtVerificar->isEnabled());
}

TEST_F(KeyboardTest, OpeningTheMenuKeepsTheRowBeingTyped)
{
    TfrmLalurA* s = screen();
    clickRow(4);
    driver().click(s->sbtIncluir);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("2.02"));
    driver().pressTab();
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert);
    driver().pressKey(Qt::Key_R, Qt::AltModifier);
    // The menu may open some time after the key, so the test waits up to two seconds for it.
    EXPECT_TRUE(
        testsupport::ScreenDriver::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
        // The first Escape closes the popup, but the menu bar can still hold the keyboard, so the
        // second goes to the bar, or to the popup if it is still open.
        QTest::keyClick(popup->isVisible() ? popup : static_cast<QWidget*>(s->mnuPadrao), Qt::Key_Escape);
    }
    // Lets the pending focus changes run before the row and the focus are checked.
    testsupport::ScreenDriver::processEvents();
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert);
    EXPECT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), QStringLiteral("2.02"));
    EXPECT_EQ(focused(), s->dbgPadrao);
    s->cdsLancParteA->Cancel();
}

TEST_F(KeyboardTest, CtrlTabReachesTheDetailPageAndAltDownOpensThePickList)
{
    TfrmLalurA* s = screen();
    clickRow(4);
    markCalls();
    driver().pressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("getContasLancParteA")}) << "the detail page loaded";
    // Qt reports Tab with Shift as Key_Backtab, so this stands for Ctrl+Shift+Tab. Page Down and
    // Page Up with Ctrl must lead to the same two pages.
    driver().pressKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFolhaDados);
    driver().pressKey(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
    driver().pressKey(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFolhaDados);

    driver().click(s->sbtIncluir);
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("IDRELACAO")));
    // Alt+Down has to open the list of the cell. The state check below shows that the key did not
    // move off the new row instead.
    driver().pressKey(Qt::Key_Down, Qt::AltModifier);
    // Gives null when the cell's editor is not a combo box, which the next line reports before the
    // pointer is used.
    auto* combo = qobject_cast<QComboBox*>(s->dbgPadrao->Editor());
    ASSERT_NE(combo, nullptr) << "the pick list opened";
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert) << "still on the new row";
    // The list is closed before the row it belongs to is cancelled.
    combo->hidePopup();
    s->cdsLancParteA->Cancel();
}

TEST_F(KeyboardTest, AnAccountCodeBeingEditedStaysReadableBesideItsButton)
{
    TfrmLalurA* s = screen();
    clickRow(4);
    clickDetailTab();
    ASSERT_TRUE(driver().selectCell(s->dbgContasLancParteA, 0, QStringLiteral("CDCONTCTBL")));
    driver().pressKey(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(s->dbgContasLancParteA->Editor());
    ASSERT_NE(editor, nullptr);
    const QString code = editor->displayText();
    EXPECT_EQ(code, s->cdsContasLancParteACDCONTCTBL->AsString());
    // The width left for the text once the editor's own margins are taken off. With a code 90
    // pixels wide, at least 94 must remain.
    const QRect text = editor->rect().marginsRemoved(editor->textMargins());
    EXPECT_GE(text.width(), editor->fontMetrics().horizontalAdvance(code) + 4) << code.toStdString();
    // Nothing was typed, so Escape must bring the set back to browse without a question.
    driver().pressKey(Qt::Key_Escape);
    EXPECT_EQ(s->cdsContasLancParteA->State(), TDataSetState::Browse);
}

} // namespace

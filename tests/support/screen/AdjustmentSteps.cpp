/*
 * Plays a user's work on the adjustments form through the screen driver, checking the state of the
 * record sets between steps. An adjustment is opened first, for editing if lines or entries are to
 * follow; a new line comes before the entries linked to it. Answers to dialogs are queued before
 * the click or key that opens them. A failed ASSERT leaves only the step it is in, so the calling
 * test goes on unless it checks for fatal failures.
 */
#include "AdjustmentSteps.h"

#include "Cli_fsc41500.h"
#include "Cli_fsc41520.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <gtest/gtest.h>

namespace testsupport {

using classlib::TDataSetState;

// The cast is unchecked: the driver must have been made for a TfrmLalurA.
TfrmLalurA* AdjustmentSteps::screen() const
{
    return static_cast<TfrmLalurA*>(m_driver.form());
}

void AdjustmentSteps::openAdjustment(double nrSeqLalurA, bool edit)
{
    TfrmLalurA* s = screen();
    if (s->pgcPadrao->ActivePage() != s->tshFolhaDados) {
        ASSERT_TRUE(m_driver.clickTab(s->pgcPadrao, s->tshFolhaDados));
    }
    ASSERT_TRUE(m_driver.selectRowWhere(s->dbgPadrao, QStringLiteral("NRSEQLALURA"), nrSeqLalurA))
        << "no adjustment " << nrSeqLalurA;
    // Editing starts on the list page, while the row just selected is the current one, and only
    // then is the detail page opened.
    if (edit) {
        m_driver.click(s->sbtAlterar);
        ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    }
    ASSERT_TRUE(m_driver.clickTab(s->pgcPadrao, s->tshFormulario));
}

void AdjustmentSteps::newRow(classlib::TClientDataSet* rows)
{
    // The toolbar's Incluir while the level is at rest; in an edit it is off, and the grid's
    // Insert key saves the row being edited and opens a new one.
    if (rows->State() == TDataSetState::Browse && screen()->sbtIncluir->isEnabled()) {
        m_driver.click(screen()->sbtIncluir);
    } else {
        m_driver.pressKey(Qt::Key_Insert);
    }
}

void AdjustmentSteps::newLine(const QString& account)
{
    TfrmLalurA* s = screen();
    classlib::TDBGrid* grid = s->dbgContasLancParteA;
    const QString codeColumn = QStringLiteral("CDCONTCTBL");
    // An empty grid has no cell to click, so it gets the focus and the column separately.
    if (ScreenDriver::rowCount(grid) > 0) {
        ASSERT_TRUE(m_driver.selectCell(grid, 0, codeColumn));
    } else {
        ASSERT_TRUE(m_driver.focus(grid));
        m_driver.selectColumn(grid, codeColumn); // only the code column takes keys
    }
    newRow(s->cdsContasLancParteA);
    ASSERT_EQ(s->cdsContasLancParteA->State(), TDataSetState::Insert) << "a new line for " << account.toStdString();
    // The cell's mask holds the dots; Tab leaves the cell, which checks the account.
    m_driver.typeIntoCell(grid, codeColumn, QString(account).remove(u'.'));
    m_driver.pressTab();
    // The account is passed with its dots: "1.01" is typed as "101" and must read "1.01" again
    // here.
    EXPECT_EQ(s->cdsContasLancParteACDCONTCTBL->AsString(), account);
}

void AdjustmentSteps::linkEntryByHand(const QDate& date, const QString& errorOnConfirm)
{
    TfrmLalurA* s = screen();
    classlib::TDBGrid* grid = s->dbgLancContas;
    // A row already in insert state is used as it is; clicking row 0 would move off it, and a
    // second one is not opened below.
    if (ScreenDriver::rowCount(grid) > 0 && s->cdsLancCont->State() != TDataSetState::Insert) {
        ASSERT_TRUE(m_driver.selectCell(grid, 0, QStringLiteral("DTLANCCONT")));
    } else {
        ASSERT_TRUE(m_driver.focus(grid));
    }
    if (s->cdsLancCont->State() != TDataSetState::Insert) {
        newRow(s->cdsLancCont);
    }
    ASSERT_EQ(s->cdsLancCont->State(), TDataSetState::Insert) << "a new entry";
    m_driver.typeIntoCell(grid, QStringLiteral("DTLANCCONT"), typed(date));
    ASSERT_TRUE(m_driver.selectColumn(grid, QStringLiteral("NRLANCCONT")));
    // Queued before the key press, because the search is answered while the press is handled.
    m_dialogs.expectLookup([](classlib::TDataSource*) { return 0; });
    m_driver.pressEllipsis(grid);
    if (!errorOnConfirm.isEmpty()) {
        m_dialogs.expectError(errorOnConfirm);
    }
    m_driver.click(s->sbtConfirmar);
}

classlib::TModalResult AdjustmentSteps::confirmRange(const QDate& from, const QDate& to)
{
    TfrmLancamentos* d = frmLancamentos;
    // The range dialog is a form of its own, so it gets its own driver; it must be open when this
    // runs.
    ScreenDriver range(d);
    // 5 March 2024 is typed as "05032024".
    range.typeText(d->depDataIni, typed(from));
    range.typeText(d->depDataFin, typed(to));
    range.click(d->sbtConfirma);
    return d->ModalResult();
}

void AdjustmentSteps::answerAutomaticLinking(const QDate& from, const QDate& to)
{
    // The queue is answered in order, so the question has to be queued before the dialog that
    // follows a yes.
    m_dialogs.expectMessage(classlib::mrYes,
                            QStringLiteral("Deseja cadastrar os Lançamentos Contábeis automaticamente?"));
    // The dates are captured by value because the function runs after this method has returned.
    m_dialogs.expectModal([from, to](QWidget*) {
        if (!from.isValid()) {
            return classlib::mrCancel;
        }
        return confirmRange(from, to);
    });
}

} // namespace testsupport

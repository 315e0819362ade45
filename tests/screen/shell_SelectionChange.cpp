// A change of the selection made without passing through the header (the company lookup
// clicked from the detail page, the mouse wheel over the tax): the list follows it.
#include "ScreenFixture.h"

#include "ClientDataSet.h"

#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TNumberEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

using classlib::TDataSetState;

namespace {

// Changes the company or the tax while the focus is outside the header and checks that the list,
// its totals and the rows added later belong to the new selection. Expected counts and sums come
// from the server's database, read for the tax the combo shows at that moment, so the helpers must
// be called after the change. SetUp gives company 02 one exclusion before loading, which makes its
// list different from both an empty one and that of company 01. Lookups are answered by a handler
// queued before the button is clicked.
class SelectionChangeTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // ASSERT in the base SetUp does not stop this function, and the insert and the load both
        // need what it prepares.
        if (HasFatalFailure()) {
            return;
        }
        // Company 02 gets an exclusion of its own this year, so its list is not empty.
        testsupport::query(
            server().databasePath(),
            QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, "
                           "IDTIPOLANC, IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, "
                           "NRSEQLALURA) SELECT '02', DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                           "IDRELACAO, 'Dividendos da filial', 321, '', IDTRIBUTO, 900 FROM LANCPARTEA "
                           "WHERE NRSEQLALURA = 7"),
            {}, testsupport::Access::Write);
        // The row just written copies adjustment 7 except for its company, history, amount and
        // number. Its amount, 321, is the figure the exclusions of company 02 must show later.
        load();
    }
    void clickRow(const QString& code)
    {
        TfrmLalurA* s = screen();
        // Locate only moves the dataset; the click that follows gives the grid the focus on that
        // row, as a user would.
        ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("CDLANCAMENT"), code)) << code.toStdString();
        const int row = testsupport::ScreenDriver::currentRow(s->dbgPadrao);
        ASSERT_TRUE(driver().selectCell(s->dbgPadrao, row, QStringLiteral("CDLANCAMENT")));
    }
    // The companies of the listed rows (each once).
    QStringList companiesShown() const
    {
        QStringList out;
        TfrmLalurA* s = screen();
        // Walks the list's own dataset and leaves its cursor at the end, so a test that needs a
        // certain row has to select it afterwards.
        for (s->cdsLancParteA->First(); !s->cdsLancParteA->Eof(); s->cdsLancParteA->Next()) {
            const QString c = s->cdsLancParteACDEMPRESA->AsString();
            if (!out.contains(c)) {
                out << c;
            }
        }
        return out;
    }
    int stored(const QString& company)
    {
        return server()
            .query(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE CDEMPRESA = ? AND IDTRIBUTO = ?"),
                   {company, screen()->cboTributo->Text().left(1)})
            .value(0)
            .value(0)
            .toInt();
    }
    // Additions and exclusions stored for the company and the tax shown.
    double totalOf(const QString& company)
    {
        // SUM over no rows is NULL in SQL; COALESCE turns it into 0. Types other than A and E are
        // left out, as the screen's two totals cover only additions and exclusions.
        return server()
            .query(QStringLiteral("SELECT COALESCE(SUM(VRLANCAMENT), 0) FROM LANCPARTEA WHERE CDEMPRESA = ? AND "
                                  "IDTRIBUTO = ? AND IDTIPOLANC IN ('A', 'E')"),
                   {company, screen()->cboTributo->Text().left(1)})
            .value(0)
            .value(0)
            .toDouble();
    }
    // Picks the company whose name holds the text in the lookup the button opens.
    void pickCompany(const QString& nameHolds)
    {
        dlg().expectLookup([nameHolds](classlib::TDataSource* source) {
            classlib::TClientDataSet* ds = source->DataSet();
            int row = 0;
            // The row number advances together with the dataset, so the index returned is that of
            // the first name holding the text; -1 means that no company matches.
            for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
                if (ds->FieldByName(QStringLiteral("NMEMPRESA"))->AsString().contains(nameHolds)) {
                    return row;
                }
            }
            return -1;
        });
        QTest::mouseClick(screen()->btpEmpresa, Qt::LeftButton);
        // Lets events still queued after the lookup closes run, so the checks see the finished
        // state.
        testsupport::ScreenDriver::processEvents();
    }
};

TEST_F(SelectionChangeTest, TheCompanyPickedFromTheDetailPageReloadsTheList)
{
    TfrmLalurA* s = screen();
    ASSERT_EQ(companiesShown(), QStringList{QStringLiteral("01")});
    clickRow(QStringLiteral("2.02"));
    driver().pressKey(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(s->pgcPadrao->ActivePage(), s->tshFormulario);
    // Set after the page change, so that the load expected below can only come from the company
    // lookup.
    markCalls();
    pickCompany(QStringLiteral("Com"));
    EXPECT_EQ(s->medCdEmpresa->Text(), QStringLiteral("02"));
    EXPECT_EQ(s->medNmEmpresa->Text(), QStringLiteral("Comércio Exemplo S.A."));
    EXPECT_TRUE(calls().contains(QStringLiteral("GetLancParteA"))) << calls().join(u' ').toStdString();
    // The lookup leaves the focus in the company code: the list is that of entering the header.
    EXPECT_EQ(focused(), s->medCdEmpresa);
    EXPECT_EQ(s->pgcPadrao->ActivePage(), s->tshFolhaDados);
    // The list is empty even though company 02 has a row, because the focus is in the header; the
    // rows appear once the list is entered.
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), 0);
    EXPECT_DOUBLE_EQ(s->nedExclusao->Number(), 0);

    // Back in the list (02's), a row then added belongs to company 02 and is shown with 02's only.
    ASSERT_TRUE(driver().focus(s->dbgPadrao));
    EXPECT_EQ(companiesShown(), QStringList{QStringLiteral("02")});
    // Only the row inserted in SetUp: 321, with nothing left over from company 01.
    EXPECT_DOUBLE_EQ(s->nedExclusao->Number(), 321);
    // The company is never typed into the new row, so the check after saving shows that it was
    // taken from the current selection.
    driver().pressKey(Qt::Key_F3);
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("2.08"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("4"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Ajuste"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), QStringLiteral("10"));
    driver().pressKey(Qt::Key_F10);
    // F10 saves the row. Had the save been refused, the dataset would still be in Insert and the
    // comparisons with the database would mean nothing.
    ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_EQ(companiesShown(), QStringList{QStringLiteral("02")});
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), stored(QStringLiteral("02")));
    // Adding both totals makes the check independent of whether 2.08 is an addition or an
    // exclusion: 321 + 10 = 331 either way.
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number() + s->nedExclusao->Number(), totalOf(QStringLiteral("02")));
}

TEST_F(SelectionChangeTest, TheWheelOverTheTaxReloadsTheList)
{
    TfrmLalurA* s = screen();
    clickRow(QStringLiteral("2.02"));
    markCalls();
    const QPoint at = s->cboTributo->rect().center();
    // An angle delta of -120 is one notch of the wheel downwards, which moves a combo to its next
    // item, here from IRPJ to CSLL.
    QWheelEvent wheel(at, s->cboTributo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent straight to the combo while the focus stays in the list, so the tax changes without the
    // header being entered.
    QApplication::sendEvent(s->cboTributo, &wheel);
    testsupport::ScreenDriver::processEvents();
    if (s->cboTributo->Text() == QStringLiteral("IRPJ")) {
        GTEST_SKIP() << "the style ignores the wheel over an unfocused combo";
    }
    EXPECT_EQ(s->cboTributo->Text(), QStringLiteral("CSLL"));
    EXPECT_TRUE(calls().contains(QStringLiteral("GetLancParteA"))) << calls().join(u' ').toStdString();
    for (s->cdsLancParteA->First(); !s->cdsLancParteA->Eof(); s->cdsLancParteA->Next()) {
        EXPECT_EQ(s->cdsLancParteAIDTRIBUTO->AsString(), QStringLiteral("C"));
    }
    // The loop above passes on an empty list, so the number of rows is checked too. The combo now
    // reads CSLL, so stored counts the rows of tax C.
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), stored(QStringLiteral("01")));
}

} // namespace

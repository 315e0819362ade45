/*
 * Drives the adjustments screen through the steps of a user's day with clicks, typed cells and
 * scripted dialog answers, checking results with EXPECT along the way. The steps build on each
 * other: newAdjustment() leaves its row unconfirmed, and confirm() or a later step takes it
 * further. Answers to dialogs are queued before the click that opens them, because the click does
 * not return while a modal dialog waits.
 */
#include "WorkingDay.h"

#include "Cli_fsc41500.h"
#include "Cli_fsc41510.h"
#include "Cli_fsc41520.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TRadioGroup.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

namespace e2e {

using classlib::mrOk;
using classlib::mrYes;

const QString WorkingDay::kParteB = QStringLiteral("2.1.1.02.0003");
const QString WorkingDay::kBrindes = QStringLiteral("4.1.1.01.0004");
const QString WorkingDay::kEnergia = QStringLiteral("4.1.1.01.0003");
const QString WorkingDay::kMultas = QStringLiteral("4.1.1.01.0005");

// Returns the NRSEQLALURA of the new row, or 0 if the screen did not go into insert state. An
// amount of 0 or an empty parteB leaves that field as the screen filled it.
double WorkingDay::newAdjustment(const QString& code, const QString& relacao, double amount, const QString& parteB,
                                 bool codeByLookup)
{
    TfrmLalurA* s = screen();
    // The grid used below is on the list page, so a call made from the detail page goes back there
    // first.
    if (s->pgcPadrao->ActivePage() != s->tshFolhaDados) {
        backToList();
    }
    EXPECT_TRUE(driver().focus(s->dbgPadrao));
    driver().click(s->sbtIncluir);
    EXPECT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Insert) << "new row for " << code.toStdString();
    // EXPECT does not stop the function; without this return the typing below would go into
    // whatever row is current.
    if (s->cdsLancParteA->State() != classlib::TDataSetState::Insert) {
        return 0;
    }
    if (codeByLookup) {
        EXPECT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("CDLANCAMENT")));
        // The answer is the zero-based position of the code in the lookup table: a code in the
        // third row gives 2, and -1 says it was not found. The lambda copies code because it runs
        // later, from the dialog.
        dlg().expectLookup([code](classlib::TDataSource* source) {
            classlib::TClientDataSet* table = source->DataSet();
            int row = 0;
            for (table->First(); !table->Eof(); table->Next(), ++row) {
                if (table->FieldByName(QStringLiteral("CDLANCAMENT"))->AsString() == code) {
                    return row;
                }
            }
            return -1;
        });
        driver().pressEllipsis(s->dbgPadrao);
    } else {
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), code);
    }
    // Leaving the code column fills the description and the kind from the standard table.
    EXPECT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("IDRELACAO")));
    EXPECT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), code);
    EXPECT_FALSE(s->cdsLancParteAIDTIPOLANC->AsString().isEmpty()) << code.toStdString();
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), relacao);
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Ajuste %1 do dia").arg(code));
    // Leaving the relationship column decides whether the detail page opens.
    EXPECT_EQ(s->cdsLancParteAIDRELACAO->AsString(), relacao);
    // Amount and parteB are written straight into the record set's fields, not typed into the
    // grid.
    if (amount != 0) {
        s->cdsLancParteAVRLANCAMENT->SetAsFloat(amount);
    }
    if (!parteB.isEmpty()) {
        s->cdsLancParteACDCONTCTBLB->SetAsString(parteB);
    }
    return s->cdsLancParteANRSEQLALURA->AsFloat();
}

void WorkingDay::confirm()
{
    driver().click(screen()->sbtConfirmar);
}

void WorkingDay::openDetail()
{
    TfrmLalurA* s = screen();
    EXPECT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFormulario));
}

void WorkingDay::backToList()
{
    TfrmLalurA* s = screen();
    EXPECT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
}

bool WorkingDay::onAdjustment(double nrSeqLalurA)
{
    return driver().selectRowWhere(screen()->dbgPadrao, QStringLiteral("NRSEQLALURA"), nrSeqLalurA);
}

// Makes no confirm() call: after linking, both change logs are expected to be empty already, the
// line's as well as the entry's.
void WorkingDay::lineWithEntryByHand(const QString& account)
{
    TfrmLalurA* f = screen();
    steps().newLine(account);
    linkEntryByHand(firstItemDate(account));
    EXPECT_EQ(f->cdsContasLancParteA->ChangeCount(), 0) << "the line went with the entry";
    EXPECT_EQ(f->cdsLancCont->ChangeCount(), 0);
}

void WorkingDay::linkEntryByHand(const QDate& date)
{
    steps().linkEntryByHand(date);
}

void WorkingDay::lineWithAutomaticLinking(const QString& account, const QDate& from, const QDate& to,
                                          bool errorExpected)
{
    steps().newLine(account);
    // The period and, where wanted, the error are queued in advance, since the confirm() at the
    // end sets off the linking.
    steps().answerAutomaticLinking(from, to);
    if (errorExpected) {
        dlg().expectError();
    }
    confirm();
}

void WorkingDay::deleteFocused(QWidget* level)
{
    // The click on the delete button names no record set, so the level is chosen by focus
    // beforehand.
    EXPECT_TRUE(driver().focus(level));
    dlg().expectMessage(mrYes);
    driver().click(screen()->sbtExcluir);
}

void WorkingDay::importTable(const QString& path, int tipo)
{
    // The callback runs while the import form is open, so frmImportacao is read only then. The
    // success message is queued inside it, just before the click on sbtConfirma that brings it up.
    dlg().expectModal([this, path, tipo](QWidget*) {
        frmImportacao->medCaminho->SetText(path);
        frmImportacao->rdgTipo->SetItemIndex(tipo);
        dlg().expectMessage(mrOk, QStringLiteral("Importação feita com sucesso!"));
        frmImportacao->sbtConfirma->Click();
        return mrOk;
    });
    driver().click(screen()->btnImportar);
}

void WorkingDay::reload()
{
    driver().click(screen()->sbtVerificar);
}

} // namespace e2e

// Account lines of an adjustment: defaults, the account lookup and check, display and focus.
#include "Cli_fsc41500.h"

#include "Dialogs.h"
#include "Routines.h"
#include "TADOIBQuery.h"
#include "TDBGrid.h"
#include "TMessages.h"
#include "TPanel.h"

#include <cmath>

using classlib::TDataSetState;

namespace {

// The line's account must be an analytic account of the table; on success its name is
// taken from there. Every refusal leaves the focus on the account code.
void checkAccount(TfrmLalurA* f)
{
    // Opens the account query for the code on the line and validates against it. Called when the
    // account column is left and again before the post, so it must stay harmless when repeated on
    // a good line.
    QString code = f->cdsContasLancParteACDCONTCTBL->AsString();
    f->abreQryContCtbl(code, QString());
    focusOnFailure(f->cdsContasLancParteACDCONTCTBL, [&] { ValidEx(f->dtsContCtbl, 2, code, {1}, QString(), true); });
    // Has to come before the name is read, since an empty query has no row to take it from.
    if (f->qryContCtbl->IsEmpty()) {
        f->cdsContasLancParteACDCONTCTBL->FocusControl();
        MensErro(f->msgPadrao->Msg(QStringLiteral("CONTA_NCAD")), true);
    }
    f->cdsContasLancParteANMCONTCTBL->SetAsString(f->qryContCtblNMCONTCTBL->AsString());
}

// Shared by F9 and the grid's button. A cancelled search returns before anything is touched, so
// the line does not enter edit state for nothing.
void lookupAccount(TfrmLalurA* f)
{
    f->abreQryContCtbl(QString(), QStringLiteral("T"));
    const QString title = f->msgPadrao->Msg(QStringLiteral("CONTCTBL")) + QLatin1Char('|')
                          + f->msgPadrao->Msg(QStringLiteral("CONTCTBL_NCAD"));
    if (!Pesquisar(f->dtsContCtbl, title, false, true)) {
        return;
    }
    // Only a line at rest is switched to edit; one being inserted keeps its Insert state, which
    // the duplicate check before the post depends on.
    if (f->cdsContasLancParteA->State() == TDataSetState::Browse) {
        f->cdsContasLancParteA->Edit();
    }
    f->cdsContasLancParteACDCONTCTBL->SetAsString(f->qryContCtblCDCONTCTBL->AsString());
    f->cdsContasLancParteANMCONTCTBL->SetAsString(f->qryContCtblNMCONTCTBL->AsString());
}

} // namespace

// Copies company, date, entry code and sequence number from the current adjustment, which tie the
// new line to it. The line's own number comes from the server and later serves to find its row in
// cdsContasEspelho.
void TfrmLalurA::cdsContasLancParteANewRecord(TClientDataSet*)
{
    cdsContasLancParteACDEMPRESA->SetAsString(cdsLancParteACDEMPRESA->AsString());
    cdsContasLancParteADTLANCAMENT->SetValue(cdsLancParteADTLANCAMENT->Value());
    cdsContasLancParteACDLANCAMENT->SetAsString(cdsLancParteACDLANCAMENT->AsString());
    cdsContasLancParteANRSEQLALURA->SetValue(cdsLancParteANRSEQLALURA->Value());
    // A failed draw raises out of here, and the insertion does not happen.
    const QVariant next = netLalurA->call(QStringLiteral("getProximoCodigoConta"), {});
    cdsContasLancParteANRSEQCONTLALURA->SetAsFloat(next.toDouble());
}

void TfrmLalurA::dbgContasLancParteAColEnter(QObject*)
{
    // The account code is the only column that opens its editor on entry; in the others SetEditing
    // receives false.
    dbgContasLancParteA->SetEditing(selectedFieldName(dbgContasLancParteA) == QLatin1String("CDCONTCTBL"));
}

// Checks the code as soon as the user leaves its column. An empty code passes here, so the user
// can move on or give up the line; the post is what refuses it.
void TfrmLalurA::dbgContasLancParteAColExit(QObject*)
{
    if (selectedFieldName(dbgContasLancParteA) != QLatin1String("CDCONTCTBL") || !editing(cdsContasLancParteA)
        || EmptyString(cdsContasLancParteACDCONTCTBL->AsString())) {
        return;
    }
    checkAccount(this);
}

void TfrmLalurA::dbgContasLancParteAKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == classlib::VK_F9 && selectedFieldName(dbgContasLancParteA) == QLatin1String("CDCONTCTBL")) {
        lookupAccount(this);
    }
}

void TfrmLalurA::dbgContasLancParteAEditButtonClick(QObject*)
{
    if (selectedFieldName(dbgContasLancParteA) == QLatin1String("CDCONTCTBL")) {
        lookupAccount(this);
    }
}

// The side is compared with capital "D" and "C" when it is displayed and when the amount gets its
// sign, so a typed "d" must become "D".
void TfrmLalurA::dbgContasLancParteAKeyPress(QObject*, QChar& Key)
{
    if (selectedFieldName(dbgContasLancParteA) == QLatin1String("ID")) {
        Key = Key.toUpper();
    }
}

// When the adjustment is being edited, entering the grid puts a line at rest into edit as well, so
// the user can type at once.
void TfrmLalurA::dbgContasLancParteAEnter(QObject*)
{
    if (editing(cdsLancParteA) && cdsContasLancParteA->State() == TDataSetState::Browse) {
        cdsContasLancParteA->Edit();
    }
}

// Debits are stored negative but shown without the sign, since the side column tells them apart:
// -250 appears as 250 with two decimals. A null amount shows blank rather than zero. The field
// comes from Sender because the same handler serves the line and its mirror.
void TfrmLalurA::cdsContasLancParteAVRCDCONTCTBLGetText(TField* Sender, QString& Text, bool)
{
    Text =
        Sender->IsNull() ? QString() : classlib::FormatFloat(QStringLiteral("#,##0.00"), std::fabs(Sender->AsFloat()));
}

// The stored letter is also the key of its display text among the messages; any other value,
// including an empty one, shows blank.
void TfrmLalurA::cdsContasLancParteAIDGetText(TField* Sender, QString& Text, bool)
{
    const QString side = Sender->AsString();
    if (side == QLatin1String("D") || side == QLatin1String("C")) {
        Text = msgPadrao->Msg(side);
    } else {
        Text.clear();
    }
}

void TfrmLalurA::dtsContasLancParteAStateChange(QObject*)
{
    HabilitaBotoes(dtsContasLancParteA);
}

// Exactly one of the two focus flags is set while either panel is in use, and the buttons are
// refreshed from the data source of that panel. Set both flags together when changing this.
void TfrmLalurA::panContasContabeisEnter(QObject*)
{
    boContasFocado = true;
    boLancamentosFocado = false;
    HabilitaBotoes(dtsContasLancParteA);
}

void TfrmLalurA::panLancamentosContasEnter(QObject*)
{
    boContasFocado = false;
    boLancamentosFocado = true;
    HabilitaBotoes(dtsLancCont);
}

// Drops both flags, so neither grid counts as focused once the user has left the area; the buttons
// are not refreshed here.
void TfrmLalurA::panRelacionamentoExit(QObject*)
{
    boContasFocado = false;
    boLancamentosFocado = false;
}

// Last gate before a line is stored. The refusals come first and the sign and automatic linking
// last, so a refused line starts no linking. The account check repeats the one on leaving the
// column, because a post can happen without leaving it.
void TfrmLalurA::cdsContasLancParteABeforePost(TClientDataSet*)
{
    if (EmptyString(cdsContasLancParteACDCONTCTBL->AsString())) {
        cdsContasLancParteACDCONTCTBL->FocusControl();
        MensErro(msgPadrao->Msg(QStringLiteral("CONTA_DEV")), true);
    }
    checkAccount(this);
    // Removes any sign, stored or typed, so that the side alone decides it further down. A stored
    // debit of -250 switched to "C" becomes 250 and stays positive.
    cdsContasLancParteAVRCDCONTCTBL->SetAsFloat(std::fabs(cdsContasLancParteAVRCDCONTCTBL->AsFloat()));

    // Company, date, entry code and account together identify a line: one account may appear once
    // per adjustment entry.
    const QVariantList key{cdsContasLancParteACDEMPRESA->AsString(), cdsContasLancParteADTLANCAMENT->AsDateTime(),
                           cdsContasLancParteACDLANCAMENT->AsString(), cdsContasLancParteACDCONTCTBL->AsString()};
    // The search runs in the mirror, so the cursor of the line being posted does not move. A match
    // is refused only on insertion, since a line being edited can find itself.
    if (cdsContasEspelho->Locate(QStringLiteral("CDEMPRESA;DTLANCAMENT;CDLANCAMENT;CDCONTCTBL"), key,
                                 {classlib::TLocateOption::CaseInsensitive})
        && cdsContasLancParteA->State() == TDataSetState::Insert) {
        cdsContasLancParteACDCONTCTBL->FocusControl();
        MensErro(msgPadrao->Msg(QStringLiteral("CONTA_JA")), true);
    }

    // The linked entries are postings of the line's account: it stays while there are any.
    if (cdsContasLancParteA->State() == TDataSetState::Edit && !cdsLancCont->IsEmpty()
        && cdsContasEspelho->Locate(QStringLiteral("NRSEQCONTLALURA"), cdsContasLancParteANRSEQCONTLALURA->Value())
        && cdsContasEspelhoCDCONTCTBL->AsString() != cdsContasLancParteACDCONTCTBL->AsString()) {
        // The message names the account the mirror holds for this line's number, which is the code
        // the user has to put back.
        cdsContasLancParteACDCONTCTBL->FocusControl();
        MensErro(msgPadrao->Msg(QStringLiteral("CONTA_COM_LANC")).arg(cdsContasEspelhoCDCONTCTBL->AsString()), true);
    }

    // Gives debits their negative sign: 250 with side "D" is stored as -250, while other sides
    // keep the positive amount from above.
    if (cdsContasLancParteAID->AsString() == QLatin1String("D")) {
        cdsContasLancParteAVRCDCONTCTBL->SetAsFloat(-std::fabs(cdsContasLancParteAVRCDCONTCTBL->AsFloat()));
    }

    // Applies to edited lines as well as new ones, as long as no entry is linked yet; existing
    // links are left as they are.
    if (cdsLancCont->IsEmpty()) {
        LancamentoAutomatico();
    }
}

// Connects the handlers of the account lines, their mirror, the grid and the panels. Each lambda
// holds the bare form pointer, so the form must outlive the events of these objects.
void TfrmLalurA::bindAccountEvents()
{
    cdsContasLancParteA->OnNewRecord = [this](TClientDataSet* ds) { cdsContasLancParteANewRecord(ds); };
    cdsContasLancParteA->BeforePost = [this](TClientDataSet* ds) { cdsContasLancParteABeforePost(ds); };
    cdsContasLancParteA->AfterPost = [this](TClientDataSet* ds) { cdsContasLancParteAAfterPost(ds); };
    cdsContasLancParteA->AfterCancel = [this](TClientDataSet* ds) { cdsContasLancParteAAfterCancel(ds); };
    cdsContasLancParteA->BeforeDelete = [this](TClientDataSet* ds) { cdsContasLancParteABeforeDelete(ds); };
    cdsContasLancParteA->AfterDelete = [this](TClientDataSet* ds) { cdsContasLancParteAAfterDelete(ds); };
    cdsContasLancParteA->AfterScroll = [this](TClientDataSet* ds) { cdsContasLancParteAAfterScroll(ds); };

    // Both text handlers are shared with the mirror's fields, so a line and its mirror show amount
    // and side in the same way.
    auto amountText = [this](TField* f, QString& t, bool d) { cdsContasLancParteAVRCDCONTCTBLGetText(f, t, d); };
    auto sideText = [this](TField* f, QString& t, bool d) { cdsContasLancParteAIDGetText(f, t, d); };
    cdsContasLancParteAVRCDCONTCTBL->OnGetText = amountText;
    cdsContasLancParteAID->OnGetText = sideText;
    cdsContasEspelhoVRCDCONTCTBL->OnGetText = amountText;
    cdsContasEspelhoID->OnGetText = sideText;

    dtsContasLancParteA->OnStateChange = [this](QObject* s) { dtsContasLancParteAStateChange(s); };

    dbgContasLancParteA->OnColEnter = [this](QObject* s) { dbgContasLancParteAColEnter(s); };
    dbgContasLancParteA->OnColExit = [this](QObject* s) { dbgContasLancParteAColExit(s); };
    dbgContasLancParteA->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) {
        dbgContasLancParteAKeyDown(s, k, m);
    };
    dbgContasLancParteA->OnEditButtonClick = [this](QObject* s) { dbgContasLancParteAEditButtonClick(s); };
    dbgContasLancParteA->OnKeyPress = [this](QObject* s, QChar& k) { dbgContasLancParteAKeyPress(s, k); };
    dbgContasLancParteA->OnEnter = [this](QObject* s) { dbgContasLancParteAEnter(s); };

    panContasContabeis->OnEnter = [this](QObject* s) { panContasContabeisEnter(s); };
    panLancamentosContas->OnEnter = [this](QObject* s) { panLancamentosContasEnter(s); };
    panRelacionamento->OnExit = [this](QObject* s) { panRelacionamentoExit(s); };
}

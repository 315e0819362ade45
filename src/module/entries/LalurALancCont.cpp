// Linked accounting entries: defaults, the entry search, checks, display and focus.
#include "Cli_fsc41500.h"

#include "Routines.h"
#include "TDBGrid.h"
#include "TMessages.h"
#include "TPanel.h"

using classlib::TDataSetState;

namespace {

// Joins an amount and its side for both amount displays: 1234.5 with side DB gives "1,234.50 DB"
// where the comma groups thousands. It applies no sign of its own; the side text alone tells which
// way the amount counts.
QString amountWithSide(double amount, const QString& side)
{
    return classlib::FormatFloat(QStringLiteral("#,##0.00"), amount) + QLatin1Char(' ') + side;
}

} // namespace

// The defaults come from the account line that is current at this moment, so the line set must
// already stand on the line the entry belongs to. ReplicaLancCont also relies on this: its Insert
// runs through here, and the walk then sets neither the account, the line's number nor the entry's
// own number.
void TfrmLalurA::cdsLancContNewRecord(TClientDataSet*)
{
    cdsLancContCDEMPRESA->SetAsString(cdsContasLancParteACDEMPRESA->AsString());
    // A linked entry is a posting of its line's account and names it, as the server requires.
    cdsLancContCDCONTCTBL->SetAsString(cdsContasLancParteACDCONTCTBL->AsString());
    cdsLancContNRSEQCONTLALURA->SetValue(cdsContasLancParteANRSEQCONTLALURA->Value());
    // Each new row asks the server for its number, so a long replication makes one such call per
    // inserted entry.
    const QVariant next = netLalurA->call(QStringLiteral("getProximoCodigoLanc"), {});
    cdsLancContNRSEQLANCLALURA->SetAsFloat(next.toDouble());
}

// Picks a posting from the server instead of having its number typed. The search is narrowed by
// the line's company and account and by the entry's date, and the chosen row is copied into the
// current entry.
void TfrmLalurA::dbgLancContasEditButtonClick(QObject*)
{
    if (selectedFieldName(dbgLancContas) != QLatin1String("NRLANCCONT")) {
        return;
    }
    // The date is one of the search arguments, so it must be filled before the server is asked. No
    // return follows refuse, so stopping here depends on refuse not coming back.
    if (EmptyString(cdsLancContDTLANCCONT->AsString())) {
        refuse(this, cdsLancContDTLANCCONT, "DATA_DEV");
    }
    const QVariant result =
        CheckResultServ(netLalurA->call(QStringLiteral("getPesqLancCont"),
                                        {cdsContasLancParteACDEMPRESA->AsString(),
                                         QVariant(classlib::daysToDate(cdsLancContDTLANCCONT->AsDateTime())),
                                         cdsContasLancParteACDCONTCTBL->AsString()}),
                        true, 0);
    cdsPesquisaLancCont->SetData(result.value<classlib::TDataPacket>());

    const QString title =
        msgPadrao->Msg(QStringLiteral("LANCCONT")) + QLatin1Char('|') + msgPadrao->Msg(QStringLiteral("NAO_LANCCONT"));
    // Nothing has been written to the entry yet, so leaving the search without a choice keeps it
    // as it was.
    if (!Pesquisar(dtsPesquisaLancCont, title, false, true)) {
        return;
    }
    // Only a browsing set is switched to edit; a row being inserted or edited keeps its state and
    // the values already in it.
    if (cdsLancCont->State() == TDataSetState::Browse) {
        cdsLancCont->Edit();
    }
    // Date, company and account are not copied: they were the search arguments, or were set when
    // the row was created.
    cdsLancContDSHISTLANC->SetAsString(cdsPesquisaLancContDSHISTLANC->AsString());
    cdsLancContNRLANCCONT->SetAsString(cdsPesquisaLancContNRLANCCONT->AsString());
    cdsLancContNRSEQLANC->SetAsString(cdsPesquisaLancContNRSEQLANC->AsString());
    cdsLancContVRLANCAMENT->SetAsFloat(cdsPesquisaLancContVRLANCAMENT->AsFloat());
    cdsLancContID->SetAsString(cdsPesquisaLancContID->AsString());
}

// Digits are blocked in the number column, because the number has to come from the search together
// with its item, amount and side. Other keys and other columns pass through.
void TfrmLalurA::dbgLancContasKeyPress(QObject*, QChar& Key)
{
    if (selectedFieldName(dbgLancContas) == QLatin1String("NRLANCCONT") && Key >= QLatin1Char('0')
        && Key <= QLatin1Char('9')) {
        // Cleared before refuse, so the digit is dropped even when refuse leaves the handler by an
        // exception.
        Key = QChar();
        refuse(this, cdsLancContNRLANCCONT, "PESQ_LANCCONT");
    }
}

// Runs for typed entries and for the posts of ReplicaLancCont alike. The checks on local data,
// date and duplicate, come first, so the server is asked only about an entry that passed them.
void TfrmLalurA::cdsLancContBeforePost(TClientDataSet*)
{
    if (EmptyString(cdsLancContDTLANCCONT->AsString())) {
        refuse(this, cdsLancContDTLANCCONT, "DATA_DEV");
    }
    if (JaRelacionado()) {
        refuse(this, cdsLancContNRLANCCONT, "LANCCONT_JARELAC");
    }
    const QVariant valid =
        CheckResultServ(netLalurA->call(QStringLiteral("ValidaLancCont"),
                                        {cdsLancContCDEMPRESA->AsString(), cdsLancContNRLANCCONT->AsString(),
                                         cdsLancContNRSEQLANC->AsString()}),
                        true, 0);
    // An answer that converts to false, an empty variant included, refuses the entry.
    if (!valid.toBool()) {
        refuse(this, cdsLancContNRLANCCONT, "LANC_INV");
    }
}

bool TfrmLalurA::JaRelacionado()
{
    // The mirror holds the saved entries of the current line only, so the posting is already
    // linked to this line whatever account an entry names: the account is not compared (rows
    // stored elsewhere hold it, rows saved by older screens do not).
    const QVariantList key{cdsLancContCDEMPRESA->AsString(), cdsLancContDTLANCCONT->AsDateTime(),
                           cdsLancContNRLANCCONT->AsString(), cdsLancContNRSEQLANC->AsString()};
    // The values in key must stay in the order of the names in this string. The date takes part
    // here but not in the key of ReplicaLancCont: with item 1 of number 10 linked on one day, the
    // same pair on another day passes this search, while the walk skips it.
    return cdsLancContEspelho->Locate(QStringLiteral("CDEMPRESA;DTLANCCONT;NRLANCCONT;NRSEQLANC"), key,
                                      {classlib::TLocateOption::CaseInsensitive});
}

// With no entry left there is no row to stand on, so the focus returns to the line's amount.
// Cancels made by panLancamentosContasExit come through here too.
void TfrmLalurA::cdsLancContAfterCancel(TClientDataSet*)
{
    if (cdsLancCont->RecordCount() == 0) {
        dbgContasLancParteA->SetFocus();
        cdsContasLancParteAVRCDCONTCTBL->FocusControl();
    }
}

void TfrmLalurA::dtsLancContStateChange(QObject*)
{
    HabilitaBotoes(dtsLancCont);
}

void TfrmLalurA::dbgLancContasEnter(QObject*)
{
    if (editing(cdsContasLancParteA) && cdsLancCont->State() == TDataSetState::Browse) {
        cdsLancCont->Edit();
    }
}

// Leaving the panel discards an entry still being inserted or edited; only a completed post keeps
// it.
void TfrmLalurA::panLancamentosContasExit(QObject*)
{
    if (editing(cdsLancCont)) {
        cdsLancCont->Cancel();
    }
}

// Zero shows as blank, so a new row displays no amount or side until one is filled in.
void TfrmLalurA::cdsLancContVRLANCAMENTGetText(TField* Sender, QString& Text, bool)
{
    const double amount = Sender->AsFloat();
    Text = amount == 0 ? QString() : amountWithSide(amount, cdsLancContID->AsString());
}

// Only an empty field shows blank here; a posting of zero appears as 0.00 with its side, unlike in
// the linked entries.
void TfrmLalurA::cdsPesquisaLancContVRLANCAMENTGetText(TField* Sender, QString& Text, bool)
{
    Text =
        Sender->AsString().isEmpty() ? QString() : amountWithSide(Sender->AsFloat(), cdsPesquisaLancContID->AsString());
}

void TfrmLalurA::bindEntryEvents()
{
    // Kept in variables because the entry set and its mirror take the same three handlers.
    auto newRecord = [this](TClientDataSet* ds) { cdsLancContNewRecord(ds); };
    auto beforePost = [this](TClientDataSet* ds) { cdsLancContBeforePost(ds); };
    auto afterPost = [this](TClientDataSet* ds) { cdsLancContAfterPost(ds); };
    cdsLancCont->OnNewRecord = newRecord;
    cdsLancCont->BeforePost = beforePost;
    cdsLancCont->AfterPost = afterPost;
    cdsLancCont->AfterCancel = [this](TClientDataSet* ds) { cdsLancContAfterCancel(ds); };
    // Deleting needs both events: the amount must be read while the row still exists, and the
    // change can be sent only once the row is gone.
    cdsLancCont->BeforeDelete = [this](TClientDataSet* ds) { cdsLancContBeforeDelete(ds); };
    cdsLancCont->AfterDelete = [this](TClientDataSet* ds) { cdsLancContAfterDelete(ds); };
    // The mirror carries the same handlers; it is only ever assigned through Data.
    cdsLancContEspelho->OnNewRecord = newRecord;
    cdsLancContEspelho->BeforePost = beforePost;
    cdsLancContEspelho->AfterPost = afterPost;

    cdsLancContVRLANCAMENT->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancContVRLANCAMENTGetText(f, t, d);
    };
    cdsPesquisaLancContVRLANCAMENT->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsPesquisaLancContVRLANCAMENTGetText(f, t, d);
    };

    dtsLancCont->OnStateChange = [this](QObject* s) { dtsLancContStateChange(s); };
    dbgLancContas->OnEditButtonClick = [this](QObject* s) { dbgLancContasEditButtonClick(s); };
    dbgLancContas->OnKeyPress = [this](QObject* s, QChar& k) { dbgLancContasKeyPress(s, k); };
    dbgLancContas->OnEnter = [this](QObject* s) { dbgLancContasEnter(s); };
    panLancamentosContas->OnExit = [this](QObject* s) { panLancamentosContasExit(s); };
}

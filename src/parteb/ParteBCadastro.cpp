// The header and the load, the command bar, and saving the accounts and their movements:
// each post or delete goes to the server at once; a refused one keeps the row as typed.
#include "Cli_parteb.h"

#include "DataPacket.h"
#include "Dialogs.h"
#include "Events.h"
#include "HostSettings.h"
#include "Routines.h"
#include "ScreenLinks.h"
#include "ServerAccess.h"
#include "TADOIBQuery.h"
#include "TAction.h"
#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "THostApplication.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QDate>

using classlib::TClientDataSet;
using classlib::TDataPacket;
using classlib::TDataSetState;
using classlib::TField;

namespace {

bool editing(const TClientDataSet* ds)
{
    return ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert;
}

// The busy indication for one block, released on every path.
class Busy {
public:
    // Construct it after the checks of a handler: their messages then appear without the
    // indication, while an error raised by the server call still releases it.
    explicit Busy(const QString& text) { ActiveShowAvi(Application().MainForm(), 1, text); }
    ~Busy() { DeactiveShowAvi(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

TField* field(const TClientDataSet* ds, const char* name)
{
    return ds->FieldByName(QString::fromLatin1(name));
}

// The rows of a packet whose account is the given one.
TDataPacket rowsOf(const TDataPacket& all, const QString& account)
{
    const int col = all.fieldIndex(QStringLiteral("CDCONTCTBLB"));
    // Not every packet has the counterpart column; a negative index turns the second comparison
    // off.
    const int other = all.fieldIndex(QStringLiteral("CDCONTCTBLBCTP"));
    QVector<classlib::TRow> rows;
    for (const classlib::TRow& r : all.rows()) {
        if (r.value(col).toString() == account || (other >= 0 && r.value(other).toString() == account)) {
            rows.append(r);
        }
    }
    // The field list is passed on even when no row matches, so the grid's record set still gets
    // its columns.
    return TDataPacket(all.fields(), rows);
}

} // namespace

QString TfrmParteB::empresa() const
{
    return medCdEmpresa->text().trimmed();
}

int TfrmParteB::ano() const
{
    // Blank or non-numeric text gives 0, which the range check in getParteB refuses.
    return medAno->text().trimmed().toInt();
}

QString TfrmParteB::tributo() const
{
    // Index 1 is "C"; any other index, no selection included, counts as "I".
    return cboTributo->ItemIndex() == 1 ? QStringLiteral("C") : QStringLiteral("I");
}

// Connects the events to their handlers. For both editable record sets the server is called in the
// Before events, where an error can still stop the post or delete, and the register is read again
// in the After events.
void TfrmParteB::bindEvents()
{
    // Host, port and access settings are read when the connection opens, so they need not be known
    // when the screen is built.
    netParteB->BeforeConnect = [this](QObject*) {
        netParteB->Host = WebURL();
        netParteB->Port = quint16(WebPort());
        ServerAccess::configure(*netParteB);
    };
    // The search opens the query with no code and "T" in the second parameter; the lookups by code
    // send the code and leave that parameter empty.
    btpEmpresa->OnBeforePesq = [this](QObject*, bool&) {
        qryEmpresa->Close();
        qryEmpresa->ParamByName(QStringLiteral("P_CDEMPRESA"))->SetAsString(QString());
        qryEmpresa->ParamByName(QStringLiteral("P_TCDEMPRESA"))->SetAsString(QStringLiteral("T"));
        qryEmpresa->Open();
    };
    btpEmpresa->OnAfterPesq = [this](QObject*) {
        // The code is written before the name, because a change of the code clears the name; the
        // other order could leave the name blank.
        medCdEmpresa->SetText(qryEmpresa->FieldByName(QStringLiteral("CDEMPRESA"))->AsString());
        medNmEmpresa->SetText(qryEmpresa->FieldByName(QStringLiteral("NMEMPRESA"))->AsString());
    };
    // A name must not stay beside a code it was not looked up for. It is filled again when the
    // code is left or picked in the search.
    medCdEmpresa->OnChange = [this](QObject*) { medNmEmpresa->SetText(QString()); };
    medCdEmpresa->OnExit = [this](QObject* s) { medCdEmpresaExit(s); };
    panEmpresa->OnEnter = [this](QObject* s) { panEmpresaEnter(s); };
    panEmpresa->OnExit = [this](QObject* s) { panEmpresaExit(s); };
    btnCopiar->OnClick = [this](QObject* s) { btnCopiarClick(s); };

    cdsContasParteB->OnNewRecord = [this](TClientDataSet* d) { cdsContasParteBNewRecord(d); };
    cdsContasParteB->BeforeEdit = [this](TClientDataSet* d) { cdsContasParteBBeforeEdit(d); };
    cdsContasParteB->BeforePost = [this](TClientDataSet* d) { cdsContasParteBBeforePost(d); };
    cdsContasParteB->AfterPost = [this](TClientDataSet* d) { cdsContasParteBAfterPost(d); };
    cdsContasParteB->BeforeDelete = [this](TClientDataSet* d) { cdsContasParteBBeforeDelete(d); };
    // Read again without an account to stand on, since the current one was just deleted.
    cdsContasParteB->AfterDelete = [this](TClientDataSet*) { getParteB(); };
    cdsContasParteB->AfterScroll = [this](TClientDataSet* d) { cdsContasParteBAfterScroll(d); };
    cdsLancParteB->OnNewRecord = [this](TClientDataSet* d) { cdsLancParteBNewRecord(d); };
    cdsLancParteB->BeforePost = [this](TClientDataSet* d) { cdsLancParteBBeforePost(d); };
    cdsLancParteB->AfterPost = [this](TClientDataSet* d) { cdsLancParteBAfterPost(d); };
    cdsLancParteB->BeforeDelete = [this](TClientDataSet* d) { cdsLancParteBBeforeDelete(d); };
    cdsLancParteB->AfterDelete = [this](TClientDataSet*) {
        // Both steps are needed: the load renews the stored packets and returns to the account,
        // then mostraMovimentos filters them into the detail grids.
        getParteB(field(cdsContasParteB, "CDCONTCTBLB")->AsString());
        mostraMovimentos();
    };
    dtsLancParteB->OnStateChange = [this](QObject*) { HabilitaBotoes(); };
    // Stays set until the list page is shown again; pgcPadraoChange clears it.
    dbgLancParteB->OnEnter = [this](QObject*) { m_movimentosFocado = true; };
    dbgMovParteA->OnDblClick = [this](QObject* s) { dbgMovParteADblClick(s); };
    dbgMovParteA->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { dbgMovParteAKeyDown(s, k, m); };

    for (const char* name : {"DTCRIACAO", "DTLIMITE"}) {
        TField* f = field(cdsContasParteB, name);
        f->OnSetText = [](TField* sender, const QString& text) { DateSetText(sender, text); };
    }
    field(cdsLancParteB, "DTLANCAMENT")->OnSetText = [](TField* sender, const QString& text) {
        DateSetText(sender, text);
    };
}

// Opens the connection, proposes the user's company and the current year, and leaves the screen
// with nothing loaded. The register is read when the header is left.
void TfrmParteB::FormCreate(QObject* Sender)
{
    TfrmPadrao::FormCreate(Sender);
    netParteB->Open();
    qryEmpresa->Close();
    qryEmpresa->ParamByName(QStringLiteral("P_CDEMPRESA"))->SetAsString(EmprProc());
    qryEmpresa->ParamByName(QStringLiteral("P_TCDEMPRESA"))->SetAsString(QString());
    qryEmpresa->Open();
    // When the proposed company is not found, the header simply stays as it is and the user types
    // a code.
    if (!qryEmpresa->IsEmpty()) {
        medCdEmpresa->SetText(qryEmpresa->FieldByName(QStringLiteral("CDEMPRESA"))->AsString());
        medNmEmpresa->SetText(qryEmpresa->FieldByName(QStringLiteral("NMEMPRESA"))->AsString());
    }
    // Gives the record sets their columns and makes them active while still empty. HabilitaBotoes
    // returns at once on inactive sets, so this has to come before the call below.
    for (TClientDataSet* ds : {cdsContasParteB, cdsLancParteB, cdsMovParteA}) {
        ds->CreateDataSet();
    }
    field(cdsContasParteB, "DTCRIACAO")->EditMask = DateMask();
    field(cdsContasParteB, "DTLIMITE")->EditMask = DateMask();
    field(cdsContasParteB, "NRCNPJ")->EditMask = QStringLiteral("99999999999999;0; ");
    field(cdsLancParteB, "DTLANCAMENT")->EditMask = DateMask();
    field(cdsContasParteB, "CDCONTCTBLB")->EditMask = DBPict(2);
    field(cdsLancParteB, "CDCONTCTBLBCTP")->EditMask = DBPict(2);
    medAno->SetText(QString::number(QDate::currentDate().year()));
    cboTributo->SetItemIndex(0);
    HabilitaBotoes();
    SetActiveControl(medCdEmpresa);
}

void TfrmParteB::FormClose(QObject* Sender, TCloseAction& Action)
{
    TfrmPadrao::FormClose(Sender, Action);
    netParteB->Close();
}

// An empty code passes here, so the user can move through the header freely; getParteB refuses it
// at load time. A filled one is brought to its stored width and looked up.
void TfrmParteB::medCdEmpresaExit(QObject*)
{
    if (EmptyString(empresa())) {
        return;
    }
    medCdEmpresa->SetText(Ajusta(empresa(), 2));
    qryEmpresa->Close();
    qryEmpresa->ParamByName(QStringLiteral("P_CDEMPRESA"))->SetAsString(empresa());
    qryEmpresa->ParamByName(QStringLiteral("P_TCDEMPRESA"))->SetAsString(QString());
    qryEmpresa->Open();
    if (qryEmpresa->IsEmpty()) {
        // The focus goes back first because MensErro raises, and the line that fills in the name
        // is then not reached.
        medCdEmpresa->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("EMPR_N")), true);
    }
    medNmEmpresa->SetText(qryEmpresa->FieldByName(QStringLiteral("NMEMPRESA"))->AsString());
}

// Entering the header discards the loaded rows: they belong to the old company, year and tax,
// which may now change.
void TfrmParteB::panEmpresaEnter(QObject*)
{
    // Cleared before the sets are emptied, so a refresh of the command bar caused by that already
    // finds nothing loaded.
    m_carregado = false;
    for (TClientDataSet* ds : {cdsContasParteB, cdsLancParteB, cdsMovParteA}) {
        if (!ds->IsEmpty()) {
            ds->EmptyDataSet();
        }
    }
    HabilitaBotoes();
}

void TfrmParteB::panEmpresaExit(QObject*)
{
    getParteB();
}

void TfrmParteB::sbtVerificarClick(QObject*)
{
    // Reads the same selection again and returns to the account the user was on. The account is
    // read only when there is a row.
    getParteB(cdsContasParteB->IsEmpty() ? QString() : field(cdsContasParteB, "CDCONTCTBLB")->AsString());
}

// Checks the header, reads the whole selection in one call and refreshes the command bar. It does
// not refill the movement grids: a caller that stays on the detail page must call mostraMovimentos
// afterwards.
void TfrmParteB::getParteB(const QString& account)
{
    if (EmptyString(empresa())) {
        medCdEmpresa->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("EMPR_DEV")), true);
    }
    // 1899 is refused, 1900 and 9998 pass, and a blank year arrives here as 0 and is refused.
    if (ano() < 1900 || ano() > 9998) {
        medAno->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("ANO_DEV")), true);
    }
    Busy busy(msgPadrao->Msg(QStringLiteral("CARREGANDO")));
    QVariantList args{empresa(), double(ano()), tributo()};
    // The answer has three packets: the accounts, the movements without Part A and the Part A
    // movements. The last two cover the whole selection and are kept for filtering by account. A
    // server error raises here, before the old data is touched.
    const QVariantList elements = CheckResultServ(netParteB->call(QStringLiteral("GetParteB"), args), true, 0).toList();
    // While this is set, AfterScroll leaves the command bar alone, so it is not recomputed for
    // rows of a load that is only half taken over.
    m_carregando = true;
    cdsContasParteB->SetData(elements.value(0).value<TDataPacket>());
    m_lancamentos = elements.value(1).value<TDataPacket>();
    m_parteA = elements.value(2).value<TDataPacket>();
    m_carregando = false;
    m_carregado = true;
    if (!account.isEmpty()) {
        // The result is not checked: an account that is gone from the selection does not make the
        // load fail.
        cdsContasParteB->Locate(QStringLiteral("CDCONTCTBLB"), account);
    }
    HabilitaBotoes();
}

// Filters the packets of the last load by the current account, with no server call. It therefore
// shows the state of that load, and after a save it must follow getParteB.
void TfrmParteB::mostraMovimentos()
{
    const QString account = cdsContasParteB->IsEmpty() ? QString() : field(cdsContasParteB, "CDCONTCTBLB")->AsString();
    cdsLancParteB->SetData(rowsOf(m_lancamentos, account));
    cdsMovParteA->SetData(rowsOf(m_parteA, account));
    // The three texts go in with a single arg call, so a "%2" inside an account's description is
    // not taken for a placeholder.
    lblConta->SetCaption(account.isEmpty()
                             ? QString()
                             : QStringLiteral("Conta %1 - %2 (%3)")
                                   .arg(account, field(cdsContasParteB, "DSCONTA")->AsString(), cboTributo->Text()));
}

// Derives the state of the header and the command bar from three things: the page shown, whether a
// row is being edited and whether a selection is loaded. Call it after a change to any of them.
void TfrmParteB::HabilitaBotoes()
{
    if (!cdsContasParteB->Active() || !cdsLancParteB->Active()) {
        return;
    }
    const bool detalhe = pgcPadrao->ActivePage() == tshFormulario;
    // The set that Alterar and Excluir act on: movements on the detail page, accounts on the list
    // page.
    TClientDataSet* ds = detalhe ? cdsLancParteB : cdsContasParteB;
    // An edit in either set counts, whichever page is shown.
    const bool alterando = editing(cdsContasParteB) || editing(cdsLancParteB);
    const bool browse = !alterando;
    // The header is locked during an edit because the save sends its company, tax and year along
    // with the row.
    for (QWidget* w : std::initializer_list<QWidget*>{lblEmpresa, medCdEmpresa, btpEmpresa, lblAno, medAno, lblTributo,
                                                      cboTributo}) {
        w->setEnabled(browse);
    }
    const bool registrada =
        !cdsContasParteB->IsEmpty() && field(cdsContasParteB, "IDCADASTRO")->AsString() == QLatin1String("S");
    actConfirmar->SetEnabled(alterando);
    actCancelar->SetEnabled(alterando);
    // On the list page a loaded selection is enough, even one without accounts, so the first can
    // be added. On the detail page the current account must also be marked "S" in IDCADASTRO, the
    // condition cdsLancParteBNewRecord checks again.
    actIncluir->SetEnabled(browse && m_carregado && (!detalhe || registrada));
    actAlterar->SetEnabled(browse && m_carregado && !ds->IsEmpty());
    actExcluir->SetEnabled(browse && m_carregado && !ds->IsEmpty());
    actListaA->SetEnabled(browse && m_carregado && !detalhe);
    actLocalizar->SetEnabled(false);
    btnCopiar->SetEnabled(browse && m_carregado && !detalhe);
    // The detail follows the account: closed while an account is typed, open while its
    // movements are.
    tshFormulario->SetEnabled(registrada && !editing(cdsContasParteB));
    HabilitaVerificar();
}

void TfrmParteB::dtsPadraoStateChange(QObject*)
{
    HabilitaBotoes();
}

// The movement grids are filled when the detail page opens, not at each scroll of the list, so
// moving through the accounts filters nothing.
void TfrmParteB::pgcPadraoChange(QObject*)
{
    if (pgcPadrao->ActivePage() == tshFormulario) {
        mostraMovimentos();
        dbgLancParteB->SetFocus();
    } else {
        m_movimentosFocado = false;
    }
    HabilitaBotoes();
}

void TfrmParteB::cdsContasParteBAfterScroll(TClientDataSet*)
{
    if (!m_carregando) {
        HabilitaBotoes();
    }
}

// The page shown decides which set gets the row. The focus goes to its grid first, so the new row
// is typed there.
void TfrmParteB::sbtIncluirClick(QObject*)
{
    if (pgcPadrao->ActivePage() == tshFormulario) {
        dbgLancParteB->SetFocus();
        cdsLancParteB->Append();
    } else {
        dbgPadrao->SetFocus();
        cdsContasParteB->Append();
    }
}

void TfrmParteB::sbtAlterarClick(QObject*)
{
    if (pgcPadrao->ActivePage() == tshFormulario) {
        dbgLancParteB->SetFocus();
        cdsLancParteB->Edit();
    } else {
        dbgPadrao->SetFocus();
        cdsContasParteB->Edit();
    }
}

// Asks first, then deletes from the set of the page shown. The server's delete runs in that set's
// BeforeDelete, and a refusal there keeps the row.
void TfrmParteB::sbtExcluirClick(QObject*)
{
    if (classlib::dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("Excl")), classlib::TMsgDlgType::mtInformation,
                                       classlib::mbYes | classlib::mbNo)
        != classlib::mrYes) {
        return;
    }
    (pgcPadrao->ActivePage() == tshFormulario ? cdsLancParteB : cdsContasParteB)->Delete();
}

// Posts whichever set is being edited, on whatever page. The save itself happens in the set's
// BeforePost; if that raises, the row stays in edit with what was typed.
void TfrmParteB::sbtConfirmarClick(QObject*)
{
    for (TClientDataSet* ds : {cdsLancParteB, cdsContasParteB}) {
        if (editing(ds)) {
            // A cell being typed in is written first, as leaving it would.
            for (classlib::TDBGrid* g : {dbgPadrao, dbgLancParteB}) {
                // Only the grid that shows this set and has an open cell is touched. Without this
                // step the text still in the cell would be missing from the post.
                if (g->DataSet() == ds && g->EditorMode()) {
                    g->SetEditorMode(false);
                }
            }
            ds->Post();
        }
    }
}

void TfrmParteB::sbtCancelarClick(QObject*)
{
    for (TClientDataSet* ds : {cdsLancParteB, cdsContasParteB}) {
        if (editing(ds)) {
            ds->Cancel();
        }
    }
}

// Fills a new account with the header's tax, a zero opening balance on the debit side and the "S"
// that lets it have movements.
void TfrmParteB::cdsContasParteBNewRecord(TClientDataSet*)
{
    field(cdsContasParteB, "IDTRIBUTO")->SetAsString(tributo());
    // The last day of the header's year: 31/12/2024 for 2024. The user can change it before
    // saving.
    field(cdsContasParteB, "DTCRIACAO")->SetAsQDate(QDate(ano(), 12, 31));
    field(cdsContasParteB, "VRSALDOINI")->SetAsFloat(0);
    field(cdsContasParteB, "IDDCSALDOINI")->SetAsString(QStringLiteral("D"));
    field(cdsContasParteB, "IDCADASTRO")->SetAsString(QStringLiteral("S"));
    // A new account has no earlier code, so the one left by a previous edit is dropped.
    m_contaEditada.clear();
}

void TfrmParteB::cdsContasParteBBeforeEdit(TClientDataSet*)
{
    // Remembered so that BeforePost can tell whether the code was changed during the edit.
    m_contaEditada = field(cdsContasParteB, "CDCONTCTBLB")->AsString();
}

// Checks the row field by field and then saves it on the server, before the local post. An error
// raised anywhere here stops the post. The first failed check ends it, so one message is shown at
// a time.
void TfrmParteB::cdsContasParteBBeforePost(TClientDataSet*)
{
    // The focus moves before the message, since MensErro with true raises. The checks below rely
    // on that: none of them returns after calling this.
    const auto refuse = [this](const char* fieldName, const char* key) {
        field(cdsContasParteB, fieldName)->FocusControl();
        MensErro(msgPadrao->Msg(QLatin1String(key)), true);
    };
    const QString conta = field(cdsContasParteB, "CDCONTCTBLB")->AsString().trimmed();
    if (EmptyString(conta)) {
        refuse("CDCONTCTBLB", "CONTA_DEV");
    }
    // The code identifies the account in the server calls, so an edit may not change it: 10
    // retyped as 11 is refused. An insert passes, because its state is not Edit.
    if (cdsContasParteB->State() == TDataSetState::Edit && conta != m_contaEditada) {
        refuse("CDCONTCTBLB", "CONTA_TROCA");
    }
    if (EmptyString(field(cdsContasParteB, "DSCONTA")->AsString())) {
        refuse("DSCONTA", "DESC_DEV");
    }
    if (field(cdsContasParteB, "DTCRIACAO")->IsNull()) {
        refuse("DTCRIACAO", "DTCRIACAO_DEV");
    }
    // The balance is kept without a sign and its side apart: a credit of 500 is 500 with "C", not
    // -500. Zero is accepted.
    if (field(cdsContasParteB, "VRSALDOINI")->AsFloat() < 0) {
        refuse("VRSALDOINI", "SALDO_DEV");
    }
    const QString lado = field(cdsContasParteB, "IDDCSALDOINI")->AsString();
    if (lado != QLatin1String("D") && lado != QLatin1String("C")) {
        refuse("IDDCSALDOINI", "DC_DEV");
    }
    TField* limite = field(cdsContasParteB, "DTLIMITE");
    Busy busy(msgPadrao->Msg(QStringLiteral("GRAVANDO")));
    // The limit date is optional: an empty one goes as an invalid QVariant, so the server can tell
    // it from a date.
    CheckResultServ(netParteB->call(QStringLiteral("setContaParteB"),
                                    {empresa(), tributo(), conta, field(cdsContasParteB, "DSCONTA")->AsString(),
                                     field(cdsContasParteB, "DTCRIACAO")->AsQDateTime().date(),
                                     field(cdsContasParteB, "CDPADRAORFB")->AsString(),
                                     limite->IsNull() ? QVariant() : QVariant(limite->AsQDateTime().date()),
                                     field(cdsContasParteB, "NRCNPJ")->AsString(), double(ano()),
                                     field(cdsContasParteB, "VRSALDOINI")->AsFloat(), lado}),
                    true, 0);
}

void TfrmParteB::cdsContasParteBAfterPost(TClientDataSet*)
{
    // The server already holds the row, so the local change log has nothing left to send and is
    // merged.
    cdsContasParteB->MergeChangeLog();
    // The movements and the closing are the server's: read them again.
    getParteB(field(cdsContasParteB, "CDCONTCTBLB")->AsString().trimmed());
}

// The server deletes first; if it refuses, the error raised here keeps the local row. When it
// accepts, AfterDelete reads the register again.
void TfrmParteB::cdsContasParteBBeforeDelete(TClientDataSet*)
{
    Busy busy(msgPadrao->Msg(QStringLiteral("GRAVANDO")));
    CheckResultServ(netParteB->call(QStringLiteral("ExcluiContaParteB"),
                                    {empresa(), tributo(), field(cdsContasParteB, "CDCONTCTBLB")->AsString()}),
                    true, 0);
}

// Ties a new movement to the current account and to the header's company and tax, none of which
// the user types.
void TfrmParteB::cdsLancParteBNewRecord(TClientDataSet*)
{
    // Without an account marked "S" the message raises, before any field of the new row is filled.
    if (cdsContasParteB->IsEmpty() || field(cdsContasParteB, "IDCADASTRO")->AsString() != QLatin1String("S")) {
        MensErro(msgPadrao->Msg(QStringLiteral("SEM_CONTA")), true);
    }
    // 0 until the server gives the movement its number, which BeforePost writes here.
    field(cdsLancParteB, "NRSEQLANCPARTEB")->SetAsFloat(0);
    field(cdsLancParteB, "CDEMPRESA")->SetAsString(empresa());
    field(cdsLancParteB, "CDCONTCTBLB")->SetAsString(field(cdsContasParteB, "CDCONTCTBLB")->AsString());
    field(cdsLancParteB, "IDTRIBUTO")->SetAsString(tributo());
    field(cdsLancParteB, "IDREALIZACAO")->SetAsString(QStringLiteral("N"));
}

// Checks the movement and saves it on the server while the row is still in edit, in the same way
// as the accounts' BeforePost.
void TfrmParteB::cdsLancParteBBeforePost(TClientDataSet*)
{
    const auto refuse = [this](const char* fieldName, const char* key) {
        field(cdsLancParteB, fieldName)->FocusControl();
        MensErro(msgPadrao->Msg(QLatin1String(key)), true);
    };
    if (field(cdsLancParteB, "DTLANCAMENT")->IsNull()) {
        refuse("DTLANCAMENT", "DATA_DEV");
    }
    const QString indicador = field(cdsLancParteB, "IDINDICADOR")->AsString();
    // Exactly these four codes pass; an empty or lower-case one is refused.
    if (!QStringList{QStringLiteral("CR"), QStringLiteral("DB"), QStringLiteral("PF"), QStringLiteral("BC")}.contains(
            indicador)) {
        refuse("IDINDICADOR", "IND_DEV");
    }
    // Zero is refused here, unlike the opening balance of an account.
    if (field(cdsLancParteB, "VRLANCAMENT")->AsFloat() <= 0) {
        refuse("VRLANCAMENT", "VALOR_DEV");
    }
    if (EmptyString(field(cdsLancParteB, "DSHISTORICO")->AsString())) {
        refuse("DSHISTORICO", "HIST_DEV");
    }
    Busy busy(msgPadrao->Msg(QStringLiteral("GRAVANDO")));
    // The call answers with the movement's number. For a new row it was sent as 0; for an edited
    // one the existing number goes along.
    const double numero =
        CheckResultServ(netParteB->call(QStringLiteral("setLancParteB"),
                                        {empresa(), field(cdsLancParteB, "NRSEQLANCPARTEB")->AsFloat(),
                                         field(cdsLancParteB, "DTLANCAMENT")->AsQDateTime().date(), tributo(),
                                         field(cdsLancParteB, "CDCONTCTBLB")->AsString(),
                                         field(cdsLancParteB, "VRLANCAMENT")->AsFloat(), indicador,
                                         field(cdsLancParteB, "CDCONTCTBLBCTP")->AsString(),
                                         field(cdsLancParteB, "DSHISTORICO")->AsString(),
                                         field(cdsLancParteB, "IDREALIZACAO")->AsString()}),
                        true, 0)
            .toDouble();
    // Written before the post completes, so it is stored with the row and AfterPost can find the
    // movement by it.
    field(cdsLancParteB, "NRSEQLANCPARTEB")->SetAsFloat(numero);
}

void TfrmParteB::cdsLancParteBAfterPost(TClientDataSet*)
{
    cdsLancParteB->MergeChangeLog();
    // Read before the reload, because mostraMovimentos replaces the rows and the current position
    // is lost.
    const double numero = field(cdsLancParteB, "NRSEQLANCPARTEB")->AsFloat();
    getParteB(field(cdsContasParteB, "CDCONTCTBLB")->AsString());
    // Fills the grid from the packets just read, which the Locate below needs: the saved movement
    // is in the set only after this.
    mostraMovimentos();
    cdsLancParteB->Locate(QStringLiteral("NRSEQLANCPARTEB"), numero);
}

// The company and the movement's number are enough for the server to find it. A refusal raises and
// keeps the row.
void TfrmParteB::cdsLancParteBBeforeDelete(TClientDataSet*)
{
    Busy busy(msgPadrao->Msg(QStringLiteral("GRAVANDO")));
    CheckResultServ(netParteB->call(QStringLiteral("ExcluiLancParteB"),
                                    {empresa(), field(cdsLancParteB, "NRSEQLANCPARTEB")->AsFloat()}),
                    true, 0);
}

void TfrmParteB::dbgMovParteADblClick(QObject*)
{
    AbreLancamentoParteA();
}

void TfrmParteB::dbgMovParteAKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == classlib::VK_RETURN) {
        // Zeroed to mark the key as handled, so that Enter has no further effect in the grid.
        Key = 0;
        AbreLancamentoParteA();
    }
}

void TfrmParteB::AbreLancamentoParteA()
{
    if (cdsMovParteA->IsEmpty()) {
        return;
    }
    // Asks for the whole year, for example 01/01/2024 to 31/12/2024, because the register covers a
    // year and its adjustments can fall on any day of it.
    const int result = ScreenLinks::openAdjustment(empresa(), QDate(ano(), 1, 1), QDate(ano(), 12, 31), tributo(),
                                                   field(cdsMovParteA, "NRSEQLALURA")->AsFloat());
    // 1 means that screen could not take a new selection, 2 that the adjustment was not found in
    // it. Other results need no message.
    if (result == 1) {
        classlib::dialogs().ShowMessage(QStringLiteral(
            "A tela de ajustes está com um lançamento em edição: confirme ou cancele a edição e abra o lançamento de "
            "novo."));
    } else if (result == 2) {
        classlib::dialogs().ShowMessage(QStringLiteral("O lançamento não está mais na seleção da tela de ajustes."));
    }
}

// Copies the balances of the year before into the header's year, in one or two calls. The first
// sends "N"; a negative answer asks for confirmation, and only a Yes repeats the call with "S".
void TfrmParteB::btnCopiarClick(QObject*)
{
    const double anterior = ano() - 1;
    QVariantList args{empresa(), anterior, tributo(), QStringLiteral("N")};
    double copiados = CheckResultServ(netParteB->call(QStringLiteral("CopiaSaldosParteB"), args), true, 0).toDouble();
    // The size of the negative number is the count shown in the question: -3 asks about 3. Zero or
    // more means the copy is done and no question is needed.
    if (copiados < 0) {
        const QString pergunta = msgPadrao->Msg(QStringLiteral("COPIA_SUBST"))
                                     .arg(-copiados)
                                     .arg(ano())
                                     .arg(cboTributo->Text())
                                     .arg(ano() - 1);
        if (classlib::dialogs().MessageDlg(pergunta, classlib::TMsgDlgType::mtInformation,
                                           classlib::mbYes | classlib::mbNo)
            != classlib::mrYes) {
            // A No leaves the screen as it was, without a reload.
            return;
        }
        copiados = CheckResultServ(netParteB->call(QStringLiteral("CopiaSaldosParteB"),
                                                   {empresa(), anterior, tributo(), QStringLiteral("S")}),
                                   true, 0)
                       .toDouble();
    }
    // Read again before the message, so the list behind it already shows the copied balances.
    getParteB();
    classlib::dialogs().ShowMessage(msgPadrao->Msg(QStringLiteral("COPIA_OK")).arg(copiados).arg(ano()).arg(ano() - 1));
}

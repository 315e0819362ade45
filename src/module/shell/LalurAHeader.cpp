// Creation, close, the selection header and the load of the adjustments.
#include "Cli_fsc41500.h"

#include "HostSettings.h"
#include "Routines.h"
#include "ServerAccess.h"
#include "TADOIBQuery.h"
#include "TAction.h"
#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TSpeedButton.h"

#include <QDate>
#include <QScopedValueRollback>

using classlib::TDataPacket;

namespace {

// A code column shows a whole code of its picture beside the "..." button.
void fitCodeColumn(classlib::TDBGrid* grid, const QString& field, const QString& picture)
{
    classlib::TColumn* column = grid->ColumnByFieldName(field);
    if (!column) {
        return;
    }
    // Only the part before the first semicolon is measured. A picture of 9.9.9.99.9999;1;_ becomes
    // 0.0.0.00.0000 with its dots kept, so the width is that of a full code and not of the mask's
    // symbols.
    QString sample = picture.section(QLatin1Char(';'), 0, 0);
    for (QChar& c : sample) {
        if (c.isLetterOrNumber() || c == QLatin1Char('#')) {
            c = QLatin1Char('0');
        }
    }
    const int text = grid->fontMetrics().horizontalAdvance(sample) + 10;
    // The wider of the two wins, so a column that is already wide enough keeps its width.
    column->SetWidth(std::max(column->Width(), text + grid->EllipsisWidth()));
}

// Whether a code can be typed and shown through a picture ("9.9.9.99.9999;1;_"): as long as
// its template, a digit where it has 0 9 or #, a letter or digit where it has A a L l C c,
// and its literals in place.
bool fitsPicture(const QString& code, const QString& picture)
{
    QString shape = picture.section(QLatin1Char(';'), 0, 0);
    // These marks steer letter case and fill direction and take up no character of the code, so
    // they must go before the lengths are compared.
    shape.remove(QLatin1Char('!')).remove(QLatin1Char('>')).remove(QLatin1Char('<'));
    if (shape.isEmpty()) {
        return true;
    }
    // The shape 9.9.9.99.9999 has 13 characters: 1.1.2.03.0001 passes, while 112030001 has 9 and
    // is refused here. The loop below relies on equal sizes when it indexes both strings.
    if (code.size() != shape.size()) {
        return false;
    }
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar m = shape.at(i);
        const QChar c = code.at(i);
        if (m == QLatin1Char('0') || m == QLatin1Char('9') || m == QLatin1Char('#')) {
            if (!c.isDigit()) {
                return false;
            }
        } else if (QStringLiteral("AaLlCc").contains(m)) {
            if (!c.isLetterOrNumber()) {
                return false;
            }
        } else if (c != m) {
            return false;
        }
    }
    return true;
}

} // namespace

// Puts the picture on the three account code fields only if the listed codes fit it; a single
// misfit clears the mask from all three and ends the scan. An empty list keeps the picture.
// FormCreate sets it unchecked, and getLancamentos calls this after each load to settle it.
void TfrmLalurA::applyAccountPicture()
{
    const QString picture = DBPict(2);
    bool fits = true;
    abreQryContCtbl(QString(), QStringLiteral("T"));
    for (qryContCtbl->First(); fits && !qryContCtbl->Eof(); qryContCtbl->Next()) {
        fits = fitsPicture(qryContCtblCDCONTCTBL->AsString(), picture);
    }
    qryContCtbl->Close();
    const QString mask = fits ? picture : QString();
    cdsLancParteACDCONTCTBLB->EditMask = mask;
    cdsContasLancParteACDCONTCTBL->EditMask = mask;
    qryContCtblCDCONTCTBL->EditMask = mask;
}

void TfrmLalurA::FormCreate(QObject* Sender)
{
    TfrmPadrao::FormCreate(Sender);
    // A new screen starts from a clean unit: no flag of a former one carries over.
    lalurAUnit.reset();
    BusyScope busy(0);

    netLalurA->Open();

    AbreQryEmpresa(EmprProc(), QString());
    if (qryEmpresa->IsEmpty()) {
        medCdEmpresa->SetText(QString());
        medNmEmpresa->SetText(QString());
    } else {
        medCdEmpresa->SetText(qryEmpresaCDEMPRESA->AsString());
        medNmEmpresa->SetText(qryEmpresaNMEMPRESA->AsString());
    }

    // CreateDataSet gives each set an open, empty structure, so that panEmpresaEnter can ask for
    // IsEmpty and Data before the first load.
    for (TClientDataSet* ds : {cdsLancParteA, cdsLancParteAEspelho, cdsTabelas, cdsContasLancParteA, cdsContasEspelho,
                               cdsLancCont, cdsLancContEspelho}) {
        ds->CreateDataSet();
    }

    cdsLancParteADTLANCAMENT->EditMask = DateMask();
    cdsLancContDTLANCCONT->EditMask = DateMask();
    cdsLancParteACDCONTCTBLB->EditMask = DBPict(2);
    cdsContasLancParteACDCONTCTBL->EditMask = DBPict(2);
    fitCodeColumn(dbgContasLancParteA, QStringLiteral("CDCONTCTBL"), DBPict(2));
    qryContCtblCDCONTCTBL->EditMask = DBPict(2);

    const int year = QDate::currentDate().year();
    depInicial->SetQDate(QDate(year, 1, 1));
    depFinal->SetQDate(QDate(year, 12, 31));

    cboTributo->SetItemIndex(0);

    SetActiveControl(medCdEmpresa);
    // Switched on last: until then selecaoAlterada returns at once, so filling the header above
    // cannot start a load.
    m_selecaoAtiva = true;
}

// A refusal by fechaEdicao turns the close into caNone and returns before the base class and the
// connection are touched, so the screen can go on working.
void TfrmLalurA::FormClose(QObject* Sender, TCloseAction& Action)
{
    if (!fechaEdicao()) {
        Action = TCloseAction::caNone;
        return;
    }
    TfrmPadrao::FormClose(Sender, Action);
    netLalurA->Close();
}

void TfrmLalurA::netLalurABeforeConnect(QObject*)
{
    netLalurA->Host = WebURL();
    netLalurA->Port = quint16(WebPort());
    ServerAccess::configure(*netLalurA);
}

// Closes the query before giving it new parameters and opens it again. A row found for a given
// code is copied to the header; with an empty code the edits stay as they are, which lets
// btpEmpresaBeforePesq list companies without altering the current choice.
void TfrmLalurA::AbreQryEmpresa(const QString& stCdEmpresa, const QString& stTodas)
{
    qryEmpresa->Close();
    qryEmpresa->ParamByName(QStringLiteral("P_CDEMPRESA"))->SetAsString(stCdEmpresa);
    qryEmpresa->ParamByName(QStringLiteral("P_TCDEMPRESA"))->SetAsString(stTodas);
    qryEmpresa->Open();
    if (!qryEmpresa->IsEmpty() && !EmptyString(stCdEmpresa)) {
        qryEmpresa->First();
        medCdEmpresa->SetText(qryEmpresaCDEMPRESA->AsString());
        medNmEmpresa->SetText(qryEmpresaNMEMPRESA->AsString());
    }
}

void TfrmLalurA::btpEmpresaBeforePesq(QObject*, bool&)
{
    AbreQryEmpresa(QString(), QStringLiteral("T"));
}

void TfrmLalurA::btpEmpresaAfterPesq(QObject*)
{
    // The code is written before the name because medCdEmpresaChange blanks the name; the other
    // way round the name could be lost.
    medCdEmpresa->SetText(qryEmpresaCDEMPRESA->AsString());
    medNmEmpresa->SetText(qryEmpresaNMEMPRESA->AsString());
    selecaoAlterada();
}

void TfrmLalurA::medCdEmpresaChange(QObject*)
{
    medNmEmpresa->SetText(QString());
}

void TfrmLalurA::medCdEmpresaExit(QObject*)
{
    // A blank code passes here without a message; getLancamentos is where it is demanded.
    if (EmptyString(headerCompany(this))) {
        return;
    }
    medCdEmpresa->SetText(Ajusta(headerCompany(this), 2));
    AbreQryEmpresa(headerCompany(this), QString());
    if (qryEmpresa->IsEmpty()) {
        medCdEmpresa->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("EMPR_N")), true);
    }
}

void TfrmLalurA::panEmpresaEnter(QObject*)
{
    if (!cdsLancParteA->IsEmpty()) {
        cdsLancParteA->EmptyDataSet();
    }
    // A list filtered from the demonstration shows everything again with the next load.
    cdsLancParteA->SetFiltered(false);
    HabilitaAbaFormulario();
    for (classlib::TAction* a : {actIncluir, actAlterar, actExcluir, actListaA, actListaB}) {
        a->SetEnabled(false);
    }
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    btnImportar->SetEnabled(sbtIncluir->Enabled());
    btnDemonstracao->SetEnabled(false);
    CalculaAdicExcl();
    // An empty key matches no header, since selecaoDoCabecalho returns at least its three
    // separators, so selecaoAlterada cannot take the emptied list for a current one.
    m_selecaoListada.clear();
}

void TfrmLalurA::panEmpresaExit(QObject*)
{
    getLancamentos();
}

void TfrmLalurA::sbtVerificarClick(QObject*)
{
    getLancamentos();
}

// Checks the header before anything is sent: company, both dates, then their order. Each check
// moves the focus to the edit at fault before it reports, and the load counts on MensErro with
// true to end the method there.
void TfrmLalurA::getLancamentos()
{
    if (EmptyString(headerCompany(this))) {
        medCdEmpresa->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("EMPR_DEV")), true);
    }
    medCdEmpresa->SetText(Ajusta(headerCompany(this), 2));
    AbreQryEmpresa(headerCompany(this), QString());

    if (EmptyString(depInicial->Text())) {
        depInicial->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DTINI_DEV")), true);
    }
    if (EmptyString(depFinal->Text())) {
        depFinal->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DTFIN_DEV")), true);
    }
    // A date typed half-way reads as no date at all; refuse it rather than send day 0.
    for (TDateEditPlus* dep : {depInicial, depFinal}) {
        if (!dep->Date().isValid()) {
            dep->SetFocus();
            dep->CheckValidDate();
        }
    }
    // Equal dates pass, so a period of one day can be listed.
    if (depInicial->GetDate() > depFinal->GetDate()) {
        depFinal->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DTFIN_MAIORIGUAL")), true);
    }

    BusyScope busy(6);
    // While this is set selecaoAlterada does nothing, so a header change during the load cannot
    // start a second one. The former value comes back on every way out, exceptions included.
    const QScopedValueRollback carregando(m_carregando, true);
    arGet = QVariantList{QVariant(), QVariant()};
    const QVariant result =
        netLalurA->call(QStringLiteral("GetLancParteA"),
                        {headerCompany(this), depInicial->Date(), depFinal->Date(), cboTributo->Text().left(1)});
    arGet = CheckResultServ(result, true, 0);

    const QVariantList elements = arGet.toList();
    // Element 0 is either an error text or the packet of adjustments, so its type is tested before
    // it is read as data; element 1 holds the tables.
    const QVariant element0 = elements.value(0);
    if (isText(element0)) {
        MensErro(element0.toString(), true);
    }
    cdsLancParteA->SetData(element0.value<TDataPacket>());
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    CalculaAdicExcl();
    cdsTabelas->SetData(elements.value(1).value<TDataPacket>());
    HabilitaBotoes(dtsPadrao);
    applyAccountPicture();
    dtInicial = depInicial->GetDate();
    dtFinal = depFinal->GetDate();
    // Recorded at the very end, so a load that stopped earlier is not remembered as the listed
    // selection.
    m_selecaoListada = selecaoDoCabecalho();
}

QString TfrmLalurA::selecaoDoCabecalho() const
{
    return QStringList{headerCompany(this), depInicial->Text(), depFinal->Text(), cboTributo->Text()}.join(u'|');
}

// Reloads the list when the header was changed while the focus is elsewhere. It clears through
// panEmpresaEnter and loads through getLancamentos, the same pair that entering and leaving the
// header runs.
void TfrmLalurA::selecaoAlterada()
{
    if (!m_selecaoAtiva || m_carregando) {
        return;
    }
    QWidget* focused = ActiveControl();
    if (focused && panEmpresa->isAncestorOf(focused)) {
        return; // leaving the header loads
    }
    if (selecaoDoCabecalho() == m_selecaoListada) {
        return;
    }
    // The header is disabled while a row is edited; nothing typed is discarded here.
    for (TClientDataSet* ds : {cdsLancParteA, cdsContasLancParteA, cdsLancCont}) {
        if (editing(ds)) {
            return;
        }
    }
    const QScopedValueRollback carregando(m_carregando, true);
    panEmpresaEnter(panEmpresa);
    pgcPadrao->SetActivePage(tshFolhaDados);
    // Changing the page may have hidden the control that had the focus; the list grid takes it
    // over then.
    if (focused && !focused->isVisible()) {
        SetFocusedControl(dbgPadrao);
    }
    // Only the clearing needed this guard; getLancamentos raises the flag again for its own call.
    // The rollback above later restores false, the value the first test made sure of.
    m_carregando = false;
    getLancamentos();
}

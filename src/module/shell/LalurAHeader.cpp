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

using classlib::TDataPacket;

namespace {

// The typed company code. The edit's own line text holds the digits without the mask's
// blanks; read it directly so a code that begins with "0" keeps its digit.
QString codigoEmpresa(const TfrmLalurA* form)
{
    return form->medCdEmpresa->text().trimmed();
}

} // namespace

namespace {

// A code column shows a whole code of its picture beside the "..." button.
void fitCodeColumn(classlib::TDBGrid* grid, const QString& field, const QString& picture)
{
    classlib::TColumn* column = grid->ColumnByFieldName(field);
    if (!column) {
        return;
    }
    QString sample = picture.section(QLatin1Char(';'), 0, 0);
    for (QChar& c : sample) {
        if (c.isLetterOrNumber() || c == QLatin1Char('#')) {
            c = QLatin1Char('0');
        }
    }
    const int text = grid->fontMetrics().horizontalAdvance(sample) + 10;
    column->SetWidth(std::max(column->Width(), text + grid->EllipsisWidth()));
}

} // namespace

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
}

void TfrmLalurA::FormClose(QObject* Sender, TCloseAction& Action)
{
    TfrmPadrao::FormClose(Sender, Action);
    netLalurA->Close();
}

void TfrmLalurA::netLalurABeforeConnect(QObject*)
{
    netLalurA->Host = WebURL();
    netLalurA->Port = quint16(WebPort());
    ServerAccess::configure(*netLalurA);
}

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
    medCdEmpresa->SetText(qryEmpresaCDEMPRESA->AsString());
    medNmEmpresa->SetText(qryEmpresaNMEMPRESA->AsString());
}

void TfrmLalurA::medCdEmpresaChange(QObject*)
{
    medNmEmpresa->SetText(QString());
}

void TfrmLalurA::medCdEmpresaExit(QObject*)
{
    if (EmptyString(codigoEmpresa(this))) {
        return;
    }
    medCdEmpresa->SetText(Ajusta(codigoEmpresa(this), 2));
    AbreQryEmpresa(codigoEmpresa(this), QString());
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
}

void TfrmLalurA::panEmpresaExit(QObject*)
{
    getLancamentos();
}

void TfrmLalurA::sbtVerificarClick(QObject*)
{
    getLancamentos();
}

void TfrmLalurA::getLancamentos()
{
    if (EmptyString(codigoEmpresa(this))) {
        medCdEmpresa->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("EMPR_DEV")), true);
    }
    medCdEmpresa->SetText(Ajusta(codigoEmpresa(this), 2));
    AbreQryEmpresa(codigoEmpresa(this), QString());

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
    if (depInicial->GetDate() > depFinal->GetDate()) {
        depFinal->SetFocus();
        MensErro(msgPadrao->Msg(QStringLiteral("DTFIN_MAIORIGUAL")), true);
    }

    BusyScope busy(6);
    arGet = QVariantList{QVariant(), QVariant()};
    const QVariant result =
        netLalurA->call(QStringLiteral("GetLancParteA"),
                        {codigoEmpresa(this), depInicial->Date(), depFinal->Date(), cboTributo->Text().left(1)});
    arGet = CheckResultServ(result, true, 0);

    const QVariantList elements = arGet.toList();
    const QVariant element0 = elements.value(0);
    if (isText(element0)) {
        MensErro(element0.toString(), true);
    }
    cdsLancParteA->SetData(element0.value<TDataPacket>());
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    CalculaAdicExcl();
    cdsTabelas->SetData(elements.value(1).value<TDataPacket>());
    HabilitaBotoes(dtsPadrao);
    dtInicial = depInicial->GetDate();
    dtFinal = depFinal->GetDate();
}

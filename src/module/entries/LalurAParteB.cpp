// The Part B account of an adjustment (field, lookup, checks) and the server calls that keep
// the Part B balance in step.
#include "Cli_fsc41500.h"

#include "Exceptions.h"
#include "Routines.h"
#include "TADOIBQuery.h"
#include "TBtnPesquisa.h"
#include "TDBEdit.h"
#include "TMaskEdit.h"
#include "TMessages.h"

void TfrmLalurA::abreQryContCtbl(const QString& stCdContCtbl, const QString& stTodas)
{
    qryContCtbl->Close();
    // The accounts of the header's company. The parameters are strings: an empty code is
    // sent as "", never as null.
    qryContCtbl->ParamByName(QStringLiteral("P_CDEMPRESA"))->SetAsString(headerCompanyStored(this));
    qryContCtbl->ParamByName(QStringLiteral("P_CDCONTCTBL"))
        ->SetAsString(stCdContCtbl.isNull() ? QStringLiteral("") : stCdContCtbl);
    qryContCtbl->ParamByName(QStringLiteral("P_TCDCONTCTBL"))
        ->SetAsString(stTodas.isNull() ? QStringLiteral("") : stTodas);
    qryContCtbl->Open();
}

void TfrmLalurA::btpContCtblBeforePesq(QObject* /*Sender*/, bool& /*boContinua*/)
{
    abreQryContCtbl(QString(), QStringLiteral("T"));
}

void TfrmLalurA::btpContCtblAfterPesq(QObject* /*Sender*/)
{
    if (cdsLancParteA->State() == classlib::TDataSetState::Browse) {
        cdsLancParteA->Edit();
    }
    cdsLancParteACDCONTCTBLB->SetAsString(qryContCtblCDCONTCTBL->AsString());
    medNmContCtbl->SetText(qryContCtblNMCONTCTBL->AsString());
    // The code reached the record above; nothing the button does after this event may run.
    classlib::Abort();
}

void TfrmLalurA::dbeContaParteBEnter(QObject* /*Sender*/)
{
    const QString code = cdsLancParteACDCONTCTBLB->AsString();
    if (EmptyString(code)) {
        medNmContCtbl->SetText(QString());
        return;
    }
    abreQryContCtbl(code, QString());
    medNmContCtbl->SetText(qryContCtblNMCONTCTBL->AsString());
}

void TfrmLalurA::dbeContaParteBExit(QObject* /*Sender*/)
{
    if (!editing(cdsLancParteA)) {
        return;
    }
    QString code = cdsLancParteACDCONTCTBLB->AsString();
    if (EmptyString(code)) {
        return;
    }
    abreQryContCtbl(code, QString());
    // Only its refusal matters; the code it may normalize is not used.
    focusOnFailure(cdsLancParteACDCONTCTBLB, [&] { ValidEx(dtsContCtbl, 2, code, QSet<int>{1}, QString(), true); });
    if (qryContCtbl->IsEmpty()) {
        cdsLancParteACDCONTCTBLB->FocusControl();
        MensErro(msgPadrao->Msg(QStringLiteral("CONTA_NCAD")), true);
    }
    // The field first: writing it clears the name display.
    cdsLancParteACDCONTCTBLB->SetAsString(qryContCtblCDCONTCTBL->AsString());
    medNmContCtbl->SetText(qryContCtblNMCONTCTBL->AsString());
}

void TfrmLalurA::cdsLancParteACDCONTCTBLBChange(TField* /*Sender*/)
{
    medNmContCtbl->SetText(QString());
}

void TfrmLalurA::AtualizaParteB()
{
    if (!feedsParteB(cdsLancParteAIDRELACAO->AsString())) {
        return;
    }
    BusyScope busy(1, msgPadrao->Msg(QStringLiteral("ATUALIZA_PARTEB")));
    CheckResultServ(netLalurA->call(QStringLiteral("AtualizaParteB"),
                                    {headerCompanyStored(this), cdsLancParteANRSEQLALURA->AsFloat()}),
                    true, 0);
}

void TfrmLalurA::RecalculaSaldoParteB()
{
    BusyScope busy(1, msgPadrao->Msg(QStringLiteral("ATUALIZA_PARTEB")));
    QVariantList args{headerCompanyStored(this), cdsLancParteANRSEQLALURA->AsFloat(), QStringLiteral("S"),
                      stContaParteB};
    const QVariant result = netLalurA->call(QStringLiteral("AtualizaSaldoParteB"), args);
    // The former account travels by reference; the server may hand back another value.
    stContaParteB = args.value(3).toString();
    CheckResultServ(result, true, 0);
}

void TfrmLalurA::ApagaParteB()
{
    CheckResultServ(netLalurA->call(QStringLiteral("ApagaParteB"),
                                    {headerCompanyStored(this), cdsLancParteANRSEQLALURA->AsFloat()}),
                    true, 0);
}

void TfrmLalurA::bindParteBEvents()
{
    btpContCtbl->OnBeforePesq = [this](QObject* s, bool& c) { btpContCtblBeforePesq(s, c); };
    btpContCtbl->OnAfterPesq = [this](QObject* s) { btpContCtblAfterPesq(s); };
    dbeContaParteB->OnEnter = [this](QObject* s) { dbeContaParteBEnter(s); };
    dbeContaParteB->OnExit = [this](QObject* s) { dbeContaParteBExit(s); };
    cdsLancParteACDCONTCTBLB->OnChange = [this](TField* f) { cdsLancParteACDCONTCTBLBChange(f); };
    cdsLancParteAEspelhoCDCONTCTBLB->OnChange = [this](TField* f) { cdsLancParteACDCONTCTBLBChange(f); };
}

// Sending saved and deleted adjustments to the server, the mirror and the linked removal.
#include "Cli_fsc41500.h"

#include "Routines.h"

#include <utility>

using classlib::TDataSetState;

namespace {

// The send runs under the busy indication, released when the handler ends.
void sendDelta(TfrmLalurA* form, BusyScope& busy)
{
    busy.show();
    CheckResultServ(
        form->netLalurA->call(QStringLiteral("setLancamento"), {QVariant::fromValue(form->cdsLancParteA->GetDelta())}),
        true, 0);
    // Merged only once the server accepted it; a refused change goes again with the next send.
    if (form->cdsLancParteA->LogChanges) {
        form->cdsLancParteA->MergeChangeLog();
    }
}

} // namespace

void TfrmLalurA::cdsLancParteAAfterPost(TClientDataSet* /*DataSet*/)
{
    BusyScope busy;
    const bool excluiContas = std::exchange(lalurAUnit.excluiContasAposGravar, false);
    const bool alterado = cdsLancParteA->ChangeCount() > 0;
    if (alterado) {
        sendDelta(this, busy);
    }
    if (excluiContas) {
        ExcluiLancParteA();
    }
    if (alterado && !feedsParteB(cdsLancParteAIDRELACAO->AsString())) {
        ApagaParteB();
    }
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    stContaParteB.clear();
    AtualizaParteB();
    CalculaAdicExcl();
}

void TfrmLalurA::cdsLancParteABeforeDelete(TClientDataSet* /*DataSet*/)
{
    if (feedsParteB(cdsLancParteAIDRELACAO->AsString())) {
        ApagaParteB();
    } else {
        stContaParteB.clear();
    }
}

void TfrmLalurA::cdsLancParteAAfterDelete(TClientDataSet* /*DataSet*/)
{
    BusyScope busy;
    if (cdsLancParteA->ChangeCount() > 0) {
        sendDelta(this, busy);
    }
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    CalculaAdicExcl();
    HabilitaBotoes(dtsPadrao);
}

void TfrmLalurA::cdsLancParteAAfterCancel(TClientDataSet* /*DataSet*/)
{
    const TDataSetState cancelado = lalurAUnit.estadoCancelado;
    lalurAUnit.estadoCancelado = TDataSetState::Browse;
    // A type without account lines drops those added while the edit was open; a new row has
    // nothing on the server yet.
    if (cancelado == TDataSetState::Edit && amountIsTyped(stRelacaoAntiga)) {
        ExcluiLancParteA();
    }
    if (editing(cdsLancCont)) {
        cdsLancCont->Cancel();
    }
    if (editing(cdsContasLancParteA)) {
        cdsContasLancParteA->Cancel();
    }
}

void TfrmLalurA::ExcluiLancParteA()
{
    CheckResultServ(netLalurA->call(QStringLiteral("ExcluiLancLalur"), {cdsLancParteANRSEQLALURA->AsFloat()}), true, 0);
}

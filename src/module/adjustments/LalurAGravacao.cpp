// Sending saved and deleted adjustments to the server, the mirror and the linked removal.
#include "Cli_fsc41500.h"

#include "LalurACancelamento.h"
#include "Routines.h"
#include "THostApplication.h"

#include <utility>

using classlib::TDataSetState;

namespace {

// The send's busy indication, released when the handler ends on every path: activations
// nest, so a replication around this save keeps its own.
class SendBusy {
public:
    SendBusy() = default;
    ~SendBusy()
    {
        if (m_active) {
            DeactiveShowAvi();
        }
    }
    SendBusy(const SendBusy&) = delete;
    SendBusy& operator=(const SendBusy&) = delete;
    void show()
    {
        if (!m_active) {
            ActiveShowAvi(Application().MainForm(), 1);
            m_active = true;
        }
    }

private:
    bool m_active = false;
};

// What the cancelled operation was: AfterCancel no longer sees it.
TDataSetState s_estadoCancelado = TDataSetState::Browse;

bool feedsParteB(const QString& relacao)
{
    return relacao.startsWith(QLatin1Char('1')) || relacao.startsWith(QLatin1Char('3'));
}

void sendDelta(TfrmLalurA* form, SendBusy& busy)
{
    busy.show();
    CheckResultServ(form->netLalurA->call(QStringLiteral("setLancamento"),
                                          {QVariant::fromValue(form->cdsLancParteA->GetDelta())}),
                    true, 0);
    // Merged only once the server accepted it; a refused change goes again with the next send.
    if (form->cdsLancParteA->LogChanges) {
        form->cdsLancParteA->MergeChangeLog();
    }
}

} // namespace

void TfrmLalurA::cdsLancParteAAfterPost(TClientDataSet* /*DataSet*/)
{
    SendBusy busy;
    const bool excluiContas = std::exchange(m_excluiContasAposGravar, false);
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
    SendBusy busy;
    if (cdsLancParteA->ChangeCount() > 0) {
        sendDelta(this, busy);
    }
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    CalculaAdicExcl();
    HabilitaBotoes(dtsPadrao);
}

void TfrmLalurA::cdsLancParteAAfterCancel(TClientDataSet* /*DataSet*/)
{
    const TDataSetState cancelado = s_estadoCancelado;
    s_estadoCancelado = TDataSetState::Browse;
    // A type without account lines drops those added while the edit was open; a new row has
    // nothing on the server yet.
    if (cancelado == TDataSetState::Edit
        && (stRelacaoAntiga.startsWith(QLatin1Char('1')) || stRelacaoAntiga.startsWith(QLatin1Char('4')))) {
        ExcluiLancParteA();
    }
    const auto editing = [](TClientDataSet* ds) {
        return ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert;
    };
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

void lalurANoteCancel(TfrmLalurA* form)
{
    s_estadoCancelado = form->cdsLancParteA->State();
}

// Which record set the command bar acts on, and the enabled state of commands and pages.
#include "Cli_fsc41500.h"

#include "TAction.h"
#include "TBtnPesquisa.h"
#include "TComboBox.h"
#include "TDateEditPlus.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

using classlib::TDataSetState;

void TfrmLalurA::HabilitaBotoes(TDataSource* DataSource)
{
    if (lalurAUnit.replicando) {
        m_botoesPendentes = DataSource;
        return;
    }
    const TDataSetState state = DataSource->State();
    const bool browse = state == TDataSetState::Browse;
    const bool isEditing = editing(state);
    const bool empty = DataSource->DataSet()->IsEmpty();

    boLancAlterado = editing(cdsLancParteA->State());

    const bool header = browse && !boLancAlterado;
    for (QWidget* w : std::initializer_list<QWidget*>{lblEmpresa, medCdEmpresa, btpEmpresa, lblPeriodo, depInicial,
                                                      lblA, depFinal}) {
        w->setEnabled(header);
    }
    lblTributo->setEnabled(depInicial->isEnabled());
    cboTributo->setEnabled(depInicial->isEnabled());

    actConfirmar->SetEnabled(isEditing || boLancAlterado);
    actCancelar->SetEnabled(isEditing || boLancAlterado);
    actIncluir->SetEnabled(browse);
    if (boContasFocado) {
        // An account line with linked entries cannot be changed.
        actAlterar->SetEnabled(browse && !cdsContasLancParteA->IsEmpty() && cdsLancCont->IsEmpty());
    } else {
        actAlterar->SetEnabled(browse && !empty);
    }
    actExcluir->SetEnabled(browse && !empty);
    const bool lista = browse && !empty && pgcPadrao->ActivePage() == tshFolhaDados;
    actListaA->SetEnabled(lista);
    actListaB->SetEnabled(lista);
    actLocalizar->SetEnabled(browse);
    btnImportar->SetEnabled(sbtIncluir->Enabled());
    // A loaded selection, browsing: the demonstration reads what the server holds.
    btnDemonstracao->SetEnabled(browse && dtInicial > 0);
}

void TfrmLalurA::HabilitaAbaFormulario()
{
    const QString relacao = cdsLancParteAIDRELACAO->AsString();
    const bool rotulo = cdsLancParteAIDTIPOLANC->AsString() == QLatin1String("R");
    const bool parteB = !rotulo && feedsParteB(relacao);
    const bool contas = !rotulo && amountFromAccounts(relacao);
    tshFormulario->SetEnabled(parteB || contas);
    panContaParteB->setVisible(parteB);
    panRelacionamento->setVisible(contas);
    if (pgcPadrao->ActivePage() == tshFormulario && !tshFormulario->Enabled()) {
        pgcPadrao->SetActivePage(tshFolhaDados);
    }
}

void TfrmLalurA::dtsPadraoStateChange(QObject*)
{
    // The record sets open in FormCreate, once every control exists.
    if (!cdsLancParteA->Active()) {
        return;
    }
    HabilitaBotoes(dtsPadrao);
    HabilitaAbaFormulario();
}

void TfrmLalurA::sbtIncluirClick(QObject*)
{
    if (pgcPadrao->ActivePage() == tshFolhaDados || (!boContasFocado && !boLancamentosFocado)) {
        pgcPadrao->SetActivePage(tshFolhaDados);
        cdsLancParteA->Insert();
    } else if (boContasFocado) {
        cdsContasLancParteA->Insert();
    } else {
        cdsLancCont->Insert();
        // A new entry starts at its date, whatever cell was clicked before (a read-only
        // history would swallow the date typed next).
        cdsLancContDTLANCCONT->FocusControl();
    }
}

void TfrmLalurA::sbtAlterarClick(QObject*)
{
    if (pgcPadrao->ActivePage() == tshFolhaDados) {
        cdsLancParteA->Edit();
    } else if (boContasFocado) {
        cdsContasLancParteA->Edit();
    } else if (boLancamentosFocado) {
        cdsLancCont->Edit();
    } else {
        cdsLancParteA->Edit();
    }
}

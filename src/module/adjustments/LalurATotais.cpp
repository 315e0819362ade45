// Totals of additions and exclusions and the import button.
#include "Cli_fsc41500.h"
#include "Cli_fsc41510.h"

#include "TComboBox.h"
#include "THostApplication.h"
#include "TNumberEdit.h"

void TfrmLalurA::CalculaAdicExcl()
{
    if (lalurAUnit.replicando) {
        m_totaisPendentes = true; // shown once when the walk ends
        return;
    }
    long double adicoes = 0;
    long double exclusoes = 0;
    // The mirror: only what the server accepted counts.
    cdsLancParteAEspelho->DisableControls();
    cdsLancParteAEspelho->First();
    while (!cdsLancParteAEspelho->Eof()) {
        const QString tipo = cdsLancParteAEspelhoIDTIPOLANC->AsString();
        if (tipo == QLatin1String("E")) {
            exclusoes += cdsLancParteAEspelhoVRLANCAMENT->AsFloat();
        } else if (tipo == QLatin1String("A")) {
            adicoes += cdsLancParteAEspelhoVRLANCAMENT->AsFloat();
        }
        cdsLancParteAEspelho->Next();
    }
    cdsLancParteAEspelho->EnableControls();
    nedAdicao->SetNumber(double(adicoes));
    nedExclusao->SetNumber(double(exclusoes));
}

void TfrmLalurA::btnImportarClick(QObject* /*Sender*/)
{
    if (classlib::TWinControl* tributo = classlib::TWinControl::of(cboTributo)) {
        tributo->SetFocus();
    }
    // A new dialog each time: its record set starts empty and its selector on M300A.
    delete frmImportacao;
    frmImportacao = nullptr;
    frmImportacao = Application().CreateForm<TfrmImportacao>(this);
    frmImportacao->ShowModal();
}

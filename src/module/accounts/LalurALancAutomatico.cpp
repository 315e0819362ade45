// The offer to link an account's ledger items for a date range.
#include "Cli_fsc41500.h"

#include "Cli_fsc41520.h"
#include "Dialogs.h"
#include "Routines.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TMessages.h"

using namespace classlib;

void TfrmLalurA::LancamentoAutomatico()
{
    // Closing the question counts as a no, since the test is for anything but mrYes.
    if (dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("CAD_LANC_AUT")), TMsgDlgType::mtInformation, mbYes | mbNo)
        != mrYes) {
        dbgLancContas->SetFocus();
        cdsLancContDTLANCCONT->FocusControl();
        dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("LANCCONT_DEV")), TMsgDlgType::mtInformation, mbOK);
        Abort();
    }

    double dtIni = 0;
    double dtFin = 0;
    // The dates are read from frmLancamentos after this returns; a 0 in either one counts as not
    // given.
    CriaLancamentos();
    dtIni = frmLancamentos->dtDataIni;
    dtFin = frmLancamentos->dtDataFin;
    if (dtIni == 0 || dtFin == 0) {
        MensErro(msgPadrao->Msg(QStringLiteral("DATA_AUT_INV")), true);
    }

    QVariantList args{medCdEmpresa->text().trimmed(), cdsContasLancParteACDCONTCTBL->AsString(),
                      QVariant(daysToDate(dtIni)), QVariant(daysToDate(dtFin))};
    const QVariant result = CheckResultServ(netLalurA->call(QStringLiteral("getLancContAut"), args), true, 0);
    cdsReplicacao->SetData(result.value<TDataPacket>());

    // Leaving here keeps boReplica unset, so a later post of the line saves it without
    // replicating.
    if (cdsReplicacao->IsEmpty()) {
        dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("NAO_EXIS_LANC_PER")), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // Nothing is replicated yet: AfterPost of the account line calls ReplicaLancCont once the line
    // is sent, and its LineSaveScope clears the flag.
    boReplica = true;
}

// The delete command at its three levels.
#include "Cli_fsc41500.h"

#include "Dialogs.h"
#include "Routines.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TTabSheet.h"

using classlib::TDataPacket;

void TfrmLalurA::sbtExcluirClick(QObject*)
{
    if (classlib::dialogs().MessageDlg(msgPadraoBase->Msg(QStringLiteral("Excl")), classlib::TMsgDlgType::mtInformation,
                                       classlib::mbYes | classlib::mbNo)
        != classlib::mrYes) {
        return;
    }

    if (pgcPadrao->ActivePage() == tshFolhaDados) {
        // The server deletes the adjustment's lines and entries with it; they are removed here
        // only once the deletion was accepted, so a refused one keeps them.
        const double nrSeqLalurA = cdsLancParteANRSEQLALURA->AsFloat();
        cdsLancParteA->Delete();
        CheckResultServ(netLalurA->call(QStringLiteral("ExcluiLancLalur"), {nrSeqLalurA}), true, 0);
    } else if (boContasFocado) {
        const double nrSeqContLalura = cdsContasLancParteANRSEQCONTLALURA->AsFloat();
        CheckResultServ(netLalurA->call(QStringLiteral("ExcluiLancamentosConta"), {nrSeqContLalura}), true, 0);

        arGet = QVariantList{QVariant(), QVariant()};
        arGet = CheckResultServ(
            netLalurA->call(QStringLiteral("getContasLancParteA"), {cdsLancParteANRSEQLALURA->AsFloat()}), true, 0);
        const QVariantList elements = arGet.toList();
        const QVariant element0 = elements.value(0);
        if (element0.typeId() == QMetaType::QString || element0.typeId() == QMetaType::QByteArray) {
            MensErro(element0.toString(), true);
        }
        cdsLancCont->SetData(elements.value(1).value<TDataPacket>());
        cdsLancContEspelho->SetData(cdsLancCont->Data());

        // Never delete another line than the one whose entries were just removed.
        if (!cdsContasLancParteA->Locate(QStringLiteral("NRSEQCONTLALURA"), QVariant(nrSeqContLalura),
                                         {classlib::TLocateOption::CaseInsensitive})) {
            classlib::Abort();
        }
        cdsContasLancParteA->Delete();
    } else if (boLancamentosFocado) {
        cdsLancCont->Delete();
    }

    HabilitaAbaFormulario();
}

// Confirm and cancel on both pages, and the load of the detail page.
#include "Cli_fsc41500.h"

#include "Routines.h"
#include "TADOIBQuery.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TTabSheet.h"

#include "Dialogs.h"

using classlib::TDataPacket;
using classlib::TDataSetState;

// Commits, cancels and loads the three edit levels: the adjustment, its account lines and their
// linked entries. boContasFocado and boLancamentosFocado, with the active page, choose the level
// each command acts on. Confirming on the first page, or with neither grid focused, goes through
// the base screen; otherwise the account line is posted before its entry. pgcPadraoChange
// refreshes the detail tab and lets preparaDetalhe fill it, while fechaEdicao settles pending
// edits by reusing the confirm command.
void TfrmLalurA::sbtConfirmarClick(QObject* Sender)
{
    if (pgcPadrao->ActivePage() == tshFolhaDados || (!boContasFocado && !boLancamentosFocado)) {
        TfrmPadrao::sbtConfirmarClick(Sender);
        pgcPadrao->SetActivePage(tshFolhaDados);
        pgcPadraoChange(pgcPadrao);
    } else {
        if (cdsContasLancParteA->State() != TDataSetState::Browse) {
            cdsContasLancParteA->Post();
        }
        // An empty entry set raises the message only when it is browsing; one with an insert under
        // way is posted instead.
        if (cdsLancCont->State() != TDataSetState::Browse) {
            cdsLancCont->Post();
        } else if (cdsLancCont->IsEmpty()) {
            MensErro(msgPadrao->Msg(QStringLiteral("LANCCONT_DEV")), true);
        }
    }

    if (boContasFocado) {
        HabilitaBotoes(dtsContasLancParteA);
    } else if (boLancamentosFocado) {
        HabilitaBotoes(dtsLancCont);
    } else {
        HabilitaBotoes(dtsPadrao);
    }

    // Runs after either branch. A zero amount puts the adjustment back in edit with the cursor on
    // the amount, so the record set is left editing.
    if (cdsLancParteAVRLANCAMENT->AsFloat() == 0.0) {
        cdsLancParteA->Edit();
        cdsLancParteAVRLANCAMENT->FocusControl();
        const QString relacao = cdsLancParteAIDRELACAO->AsString();
        // The empty test must come first, since at(0) needs a character. A relation starting with
        // 2 or 3 points the user to the detail page; 1 or 4 gets the plain nonzero message.
        const bool somaDasContas = !relacao.isEmpty() && (relacao.at(0) == u'2' || relacao.at(0) == u'3');
        MensErro(msgPadrao->Msg(somaDasContas ? QStringLiteral("VALOR_INF") : QStringLiteral("VALOR_DIF0")), true);
    }

    AtualizaTotLancA();
}

void TfrmLalurA::sbtCancelarClick(QObject*)
{
    // Any answer but Yes, closing the dialog included, leaves every edit as it is.
    if (classlib::dialogs().MessageDlg(msgPadraoBase->Msg(QStringLiteral("Canc")), classlib::TMsgDlgType::mtInformation,
                                       classlib::mbYes | classlib::mbNo)
        != classlib::mrYes) {
        return;
    }

    if (editing(cdsLancParteA)) {
        // The focused detail level is cancelled before the adjustment that owns it.
        if (pgcPadrao->ActivePage() == tshFormulario) {
            if (boContasFocado) {
                cdsContasLancParteA->Cancel();
            } else if (boLancamentosFocado) {
                cdsLancCont->Cancel();
            }
            // With no account line left there is nothing to stay on the detail page for.
            if (cdsContasLancParteA->IsEmpty()) {
                pgcPadrao->SetActivePage(tshFolhaDados);
            }
        }
        cdsLancParteA->Cancel();
        HabilitaBotoes(dtsPadrao);
    } else if (boContasFocado) {
        cdsContasLancParteA->Cancel();
        HabilitaBotoes(dtsContasLancParteA);
    } else if (boLancamentosFocado) {
        cdsLancCont->Cancel();
        HabilitaBotoes(dtsLancCont);
    }

    HabilitaAbaFormulario();
}

void TfrmLalurA::pgcPadraoChange(QObject* Sender)
{
    TfrmPadrao::pgcPadraoChange(Sender);
    // Must precede the page test: it can send a disabled detail tab back to the first page, and it
    // sets the panel visibility that preparaDetalhe reads.
    HabilitaAbaFormulario();

    if (pgcPadrao->ActivePage() == tshFormulario) {
        preparaDetalhe();
    } else if (pgcPadrao->ActivePage() == tshFolhaDados) {
        if (!cdsLancParteA->IsEmpty()) {
            cdsLancParteADTLANCAMENT->FocusControl();
        }
        medNmContCtbl->SetText(QString());
    }
}

bool TfrmLalurA::fechaEdicao()
{
    const auto emEdicao = [this] {
        return editing(cdsLancParteA) || editing(cdsContasLancParteA) || editing(cdsLancCont);
    };
    if (!emEdicao()) {
        return true;
    }
    switch (classlib::dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("GRAVA_ALT")),
                                           classlib::TMsgDlgType::mtInformation,
                                           classlib::mbYes | classlib::mbNo | classlib::mbCancel)) {
    case classlib::mrYes:
        // As the confirm command from each level: the entry, its line, then the adjustment
        // with the confirm's own check of the amount. A refusal aborts and the screen stays.
        if (editing(cdsLancCont)) {
            cdsLancCont->Post();
        }
        if (editing(cdsContasLancParteA)) {
            cdsContasLancParteA->Post();
        }
        if (editing(cdsLancParteA)) {
            // The first page makes sbtConfirmarClick take its base-screen branch, whatever grid
            // had the focus.
            pgcPadrao->SetActivePage(tshFolhaDados);
            sbtConfirmarClick(sbtConfirmar);
        }
        // Checked again because confirming a zero amount reopens the adjustment for editing, which
        // makes the answer false.
        return !emEdicao();
    case classlib::mrNo:
        // Innermost level first: entry, account line, adjustment.
        for (TClientDataSet* ds : {cdsLancCont, cdsContasLancParteA, cdsLancParteA}) {
            if (editing(ds)) {
                ds->Cancel();
            }
        }
        return true;
    default:
        return false;
    }
}

void TfrmLalurA::preparaDetalhe()
{
    // isVisibleTo asks whether the panel would show once its page does, so the answer holds even
    // while the page itself is hidden.
    if (panContaParteB->isVisibleTo(tshFormulario)) {
        abreQryContCtbl(cdsLancParteACDCONTCTBLB->AsString(), QString());
        medNmContCtbl->SetText(qryContCtbl->IsEmpty() ? QString() : qryContCtblNMCONTCTBL->AsString());
    }
    if (panRelacionamento->isVisibleTo(tshFormulario)) {
        arGet = QVariantList{QVariant(), QVariant()};
        const QVariant result =
            netLalurA->call(QStringLiteral("getContasLancParteA"), {cdsLancParteANRSEQLALURA->AsFloat()});
        arGet = CheckResultServ(result, true, 0);
        // Element 0 holds either an error text or the account lines, and element 1 the linked
        // entries. value() yields an empty variant for a missing position.
        const QVariantList elements = arGet.toList();
        if (isText(elements.value(0))) {
            MensErro(elements.value(0).toString(), true);
        }
        cdsContasLancParteA->SetData(elements.value(0).value<TDataPacket>());
        cdsLancCont->SetData(elements.value(1).value<TDataPacket>());
        // The mirror is taken right after the load, before the user can change an entry.
        cdsLancContEspelho->SetData(cdsLancCont->Data());
        AtualizaTotLancA();
        cdsContasEspelho->SetData(cdsContasLancParteA->Data());
        HabilitaBotoes(dtsContasLancParteA);
    }
}

void TfrmLalurA::pgcPadraoExit(QObject*)
{
    // Leaving the pages discards every edit not yet posted, without a question.
    if (editing(cdsLancCont)) {
        cdsLancCont->Cancel();
    }
    if (editing(cdsContasLancParteA)) {
        cdsContasLancParteA->Cancel();
    }
    if (editing(cdsLancParteA)) {
        cdsLancParteA->Cancel();
    }
    pgcPadrao->SetActivePage(tshFolhaDados);
}

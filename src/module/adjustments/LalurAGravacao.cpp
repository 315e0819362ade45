// Sending saved and deleted adjustments to the server, the mirror and the linked removal.
#include "Cli_fsc41500.h"

#include "DataPacket.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Routines.h"
#include "TMessages.h"

#include "Guard.h"
#include <algorithm>
#include <cmath>

#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

using classlib::TDataSetState;
using classlib::TDeltaRow;
using classlib::TRow;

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
        try {
            sendDelta(this, busy);
        } catch (...) {
            reabreRecusado();
            throw;
        }
    }
    m_recusado = 0;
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
        TDeltaRow::Op op = TDeltaRow::Op::Delete;
        TRow deleted;
        cdsLancParteA->LastLoggedChange(&op, &deleted);
        try {
            sendDelta(this, busy);
        } catch (...) {
            // The row stays, as the server holds it now (another user's change included).
            cdsLancParteA->CancelUpdates();
            recarregaLista(deleted.value(cdsLancParteANRSEQLALURA->Index()).toDouble());
            throw;
        }
    }
    cdsLancParteAEspelho->SetData(cdsLancParteA->Data());
    CalculaAdicExcl();
    HabilitaBotoes(dtsPadrao);
}

void TfrmLalurA::cdsLancParteAAfterCancel(TClientDataSet* /*DataSet*/)
{
    const TDataSetState cancelado = lalurAUnit.estadoCancelado;
    lalurAUnit.estadoCancelado = TDataSetState::Browse;
    if (const double recusado = std::exchange(m_recusado, 0); recusado != 0) {
        // What the user gave up was refused by the server: show what it holds instead, once the
        // action that cancelled is over (entering the header empties the list anyway).
        QTimer::singleShot(0, this, [this, recusado] {
            QWidget* focused = ActiveControl();
            if (m_carregando || (focused && panEmpresa->isAncestorOf(focused)) || m_selecaoListada.isEmpty()
                || editing(cdsLancParteA) || editing(cdsContasLancParteA) || editing(cdsLancCont)) {
                return;
            }
            classlib::guard([&] { recarregaLista(recusado); });
        });
    }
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

void TfrmLalurA::ConfirmaLimiteCompensacao()
{
    if (cdsLancParteAIDTIPOLANC->AsString() != QLatin1String("P")) {
        return;
    }
    // The server computes the period with this row as it would be saved.
    const QVariantList f =
        CheckResultServ(
            netLalurA->call(
                QStringLiteral("getLimiteCompensacao"),
                {cdsLancParteACDEMPRESA->AsString(), classlib::daysToDate(dtInicial), classlib::daysToDate(dtFinal),
                 cdsLancParteAIDTRIBUTO->AsString(), cdsLancParteANRSEQLALURA->AsFloat(),
                 classlib::daysToDate(cdsLancParteADTLANCAMENT->AsDateTime()), cdsLancParteACDLANCAMENT->AsString(),
                 std::fabs(cdsLancParteAVRLANCAMENT->AsFloat()), cdsLancParteACDCONTCTBLB->AsString()}),
            true, 0)
            .toList();
    if (f.size() < 10) {
        return;
    }
    const auto money = [](const QVariant& v) {
        return classlib::FormatFloat(QStringLiteral("#,##0.00"), v.toDouble());
    };
    QStringList parts;
    if (f.at(5).toBool()) {
        parts << msgPadrao->Msg(QStringLiteral("LIMITE_COMP"))
                     .arg(f.at(0).toString(), money(f.at(1)), money(f.at(2)), money(f.at(3)), money(f.at(4)),
                          money(std::fabs(cdsLancParteAVRLANCAMENT->AsFloat())));
    }
    if (f.at(9).toBool()) {
        const double left = std::max(0.0, f.at(7).toDouble() - f.at(8).toDouble());
        parts << msgPadrao->Msg(QStringLiteral("SALDO_COMP"))
                     .arg(f.at(6).toString(), money(f.at(7)), money(f.at(8)), money(left));
    }
    if (parts.isEmpty()) {
        return;
    }
    parts << msgPadrao->Msg(QStringLiteral("CONFIRMA_COMP"));
    if (classlib::dialogs().MessageDlg(parts.join(QStringLiteral("\r\n\r\n")), classlib::TMsgDlgType::mtInformation,
                                       classlib::mbYes | classlib::mbNo)
        != classlib::mrYes) {
        classlib::Abort();
    }
}

void TfrmLalurA::reabreRecusado()
{
    TDeltaRow::Op op = TDeltaRow::Op::Update;
    TRow former;
    const bool inserido = cdsLancParteA->LastLoggedChange(&op, &former) && op == TDeltaRow::Op::Insert;
    QVariantList typed;
    for (const auto& field : cdsLancParteA->Fields()) {
        typed << field->Value();
    }
    const double nr = cdsLancParteANRSEQLALURA->AsFloat();
    cdsLancParteA->CancelUpdates();
    if (inserido) {
        const QScopedValueRollback reabrindo(m_reabrindo, true);
        cdsLancParteA->Insert();
    } else {
        if (!cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), nr)) {
            return;
        }
        cdsLancParteA->Edit();
    }
    // In field order: the relationship before the amount, so its change leaves the typed amount.
    const auto& fields = cdsLancParteA->Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->Value() != typed.value(int(i))) {
            fields[i]->SetValue(typed.value(int(i)));
        }
    }
    m_recusado = inserido ? 0 : nr;
}

void TfrmLalurA::recarregaLista(double nrSeqLalurA)
{
    getLancamentos();
    cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), nrSeqLalurA);
}

void TfrmLalurA::ExcluiLancParteA()
{
    CheckResultServ(netLalurA->call(QStringLiteral("ExcluiLancLalur"), {cdsLancParteANRSEQLALURA->AsFloat()}), true, 0);
}

// Saving account lines: the adjustment's amount, the change set, the pending replication.
#include "Cli_fsc41500.h"

#include "Routines.h"

#include <cmath>

using classlib::TDataSetState;

namespace {

// A whole number is written without decimals, as the filter expects.
QString plainNumber(double v)
{
    // Below 1e15 a whole double is exact and fits a qint64, so the cast loses nothing: 1234567.0
    // becomes "1234567".
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        return QString::number(static_cast<qint64>(v));
    }
    // Seventeen significant digits read back as the same double; 0.1 is written
    // 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

// Sends the pending changes, not the whole table. Both callers merge the change log after this
// returns, so if the call raises, the changes stay in the delta for the next send.
void sendAccountLines(TfrmLalurA* f)
{
    CheckResultServ(f->netLalurA->call(QStringLiteral("setContasLancParteA"),
                                       {QVariant::fromValue(f->cdsContasLancParteA->GetDelta())}),
                    true, 0);
}

// Sums over a packet of the rows, so the current line does not move. Lines of 100 and -130 give
// -30, which the caller stores as 30.
double remainingLinesSum(TfrmLalurA* f)
{
    const classlib::TDataPacket data = f->cdsContasLancParteA->Data();
    const int column = data.fieldIndex(QStringLiteral("VRCDCONTCTBL"));
    double sum = 0;
    for (const classlib::TRow& row : data.rows()) {
        sum += row.value(column).toDouble();
    }
    return sum;
}

// Restores what the save of a line suspends, on every path out of it.
struct LineSaveScope {
    TfrmLalurA* f;
    // The object is declared after the BusyScope and so is destroyed before it. Clearing boReplica
    // here keeps a failed save from leaving its replication pending for the next line.
    ~LineSaveScope()
    {
        f->cdsContasLancParteA->EnableControls();
        boReplica = false;
    }
};

} // namespace

void TfrmLalurA::cdsContasLancParteAAfterPost(TClientDataSet*)
{
    if (cdsContasLancParteA->ChangeCount() > 0) {
        // An adjustment already in edit or insert keeps that state.
        if (cdsLancParteA->State() == TDataSetState::Browse) {
            cdsLancParteA->Edit();
        }
        dbFator = cdsContasLancParteAID->AsString() == QLatin1String("D") ? -1.0 : 1.0;
        cdsLancParteAVRLANCAMENT->SetAsFloat(0);

        BusyScope busy(1);
        cdsContasLancParteA->DisableControls();
        LineSaveScope scope{this};

        // The walk below runs on this copy, so the current line of cdsContasLancParteA stays put
        // and its AfterScroll, which refilters cdsLancCont, is not set off.
        cdsContasEspelho->SetData(cdsContasLancParteA->Data());
        double amount = 0;
        for (cdsContasEspelho->First(); !cdsContasEspelho->Eof(); cdsContasEspelho->Next()) {
            amount += cdsContasEspelhoVRCDCONTCTBL->AsFloat() * dbFator;
        }
        cdsLancParteAVRLANCAMENT->SetAsFloat(amount);

        cdsLancParteA->Post();
        sendAccountLines(this);
        if (cdsContasLancParteA->LogChanges) {
            cdsContasLancParteA->MergeChangeLog();
        }
        // The flag comes from LancamentoAutomatico; the replication waits until the lines
        // themselves have been sent.
        if (boReplica) {
            ReplicaLancCont();
        }
    }
    cdsContasEspelho->SetData(cdsContasLancParteA->Data());
}

void TfrmLalurA::cdsContasLancParteABeforeDelete(TClientDataSet*)
{
    // The key is read before the delete, while the line is still current. An exception here leaves
    // the adjustment's amount untouched.
    CheckResultServ(
        netLalurA->call(QStringLiteral("ExcluiLancamentosConta"), {cdsContasLancParteANRSEQCONTLALURA->AsFloat()}),
        true, 0);
    // AfterDelete relies on this edit state: it writes the final amount and posts only while the
    // adjustment is being edited.
    if (cdsLancParteA->State() == TDataSetState::Browse) {
        cdsLancParteA->Edit();
    }
    cdsLancParteAVRLANCAMENT->SetAsFloat(cdsLancParteAVRLANCAMENT->AsFloat()
                                         - std::fabs(cdsContasLancParteAVRCDCONTCTBL->AsFloat()));
}

void TfrmLalurA::cdsContasLancParteAAfterDelete(TClientDataSet*)
{
    if (cdsContasLancParteA->ChangeCount() > 0) {
        BusyScope busy(1);
        sendAccountLines(this);
        HabilitaBotoes(dtsContasLancParteA);
        if (cdsContasLancParteA->LogChanges) {
            cdsContasLancParteA->MergeChangeLog();
        }
        cdsContasEspelho->SetData(cdsContasLancParteA->Data());
    }
    if (editing(cdsLancParteA)) {
        boLancAlterado = false;
        // Taking the deleted line's absolute amount off is right only while every line is on
        // one side; the remaining lines' signed sum is right for both.
        cdsLancParteAVRLANCAMENT->SetAsFloat(std::fabs(remainingLinesSum(this)));
        cdsLancParteA->Post();
    }
    cdsContasEspelho->SetData(cdsContasLancParteA->Data());
    HabilitaBotoes(dtsContasLancParteA);
}

void TfrmLalurA::cdsContasLancParteAAfterCancel(TClientDataSet*)
{
    const QString relacao = cdsLancParteAIDRELACAO->AsString();
    if (cdsContasLancParteA->RecordCount() == 0 && cdsLancParteAVRLANCAMENT->AsFloat() == 0
        && amountFromAccounts(relacao)) {
        cdsLancParteA->Edit();
        HabilitaBotoes(dtsPadrao);
    }
}

void TfrmLalurA::cdsContasLancParteAAfterScroll(TClientDataSet*)
{
    // The filter is off while its text changes, so the rows are filtered once. AtualizaTotLancA
    // copies this filter to the mirror and therefore comes last.
    cdsLancCont->SetFiltered(false);
    cdsLancCont->SetFilter(QStringLiteral("NRSEQCONTLALURA = ")
                           + plainNumber(cdsContasLancParteANRSEQCONTLALURA->AsFloat()));
    cdsLancCont->SetFiltered(true);
    AtualizaTotLancA();
}

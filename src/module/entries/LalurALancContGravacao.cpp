// Saving linked entries and carrying their amounts into the account line.
#include "Cli_fsc41500.h"

#include "Routines.h"

using classlib::TDataSetState;

namespace {

// Turns a side into a sign: DB counts as -1, and every other value, an empty one included, as +1.
double sideFactor(const QString& side)
{
    return side == QLatin1String("DB") ? -1.0 : 1.0;
}

// Derives the side from the signed amount, so it must run after each change of it. Zero counts as
// C.
void setLineSide(TfrmLalurA* f)
{
    f->cdsContasLancParteAID->SetAsString(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat() < 0 ? QStringLiteral("D")
                                                                                            : QStringLiteral("C"));
}

void editLine(TfrmLalurA* f)
{
    if (f->cdsContasLancParteA->State() == TDataSetState::Browse) {
        f->cdsContasLancParteA->Edit();
    }
}

// Sends the whole pending delta, not just one row. Callers merge the change log only after this
// returns, so an exception leaves the changes pending.
void sendEntries(TfrmLalurA* f)
{
    CheckResultServ(
        f->netLalurA->call(QStringLiteral("setLancConta"), {QVariant::fromValue(f->cdsLancCont->GetDelta())}), true, 0);
}

} // namespace

void TfrmLalurA::cdsLancContAfterPost(TClientDataSet*)
{
    {
        BusyScope busy;
        if (cdsLancCont->ChangeCount() > 0) {
            // The change log's newest entry is this post: a changed entry gives back the amount
            // it had before the new one is added.
            classlib::TDeltaRow::Op op = classlib::TDeltaRow::Op::Insert;
            classlib::TRow former;
            const bool existed = cdsLancCont->LastLoggedChange(&op, &former) && op == classlib::TDeltaRow::Op::Update;
            const double formerAmount = existed ? former.value(cdsLancContVRLANCAMENT->Index()).toDouble() : 0.0;
            const QString formerSide = existed ? former.value(cdsLancContID->Index()).toString() : QString();

            // Refreshed before the line is posted: that post can lead to ReplicaLancCont, which
            // reads the mirror to skip items already linked.
            cdsLancContEspelho->SetData(cdsLancCont->Data());
            editLine(this);
            // Changing DB 100 to DB 150 on a line at -100 first takes back -100, giving 0, then
            // adds -150, so the line ends at -150 with side D.
            if (existed) {
                dbFator = sideFactor(formerSide);
                cdsContasLancParteAVRCDCONTCTBL->SetAsFloat(cdsContasLancParteAVRCDCONTCTBL->AsFloat()
                                                            - formerAmount * dbFator);
            }
            dbFator = sideFactor(cdsLancContID->AsString());
            cdsContasLancParteAVRCDCONTCTBL->SetAsFloat(cdsContasLancParteAVRCDCONTCTBL->AsFloat()
                                                        + cdsLancContVRLANCAMENT->AsFloat() * dbFator);
            setLineSide(this);
            cdsContasLancParteA->Post();

            busy.show();
            // Counted again because posting the line runs its own handlers, which may already have
            // sent and merged these entries through the walk.
            if (cdsLancCont->ChangeCount() > 0) {
                sendEntries(this);
            }
            // Emptying the log after the send keeps this change out of the next delta.
            if (cdsLancCont->LogChanges) {
                cdsLancCont->MergeChangeLog();
            }
        }
    }
    AtualizaTotLancA();
}

// Takes the entry's amount off while its row can still be read, and posts the line before the
// entry goes. Removing a credit of 80 from a line at 30 leaves -50, side D.
void TfrmLalurA::cdsLancContBeforeDelete(TClientDataSet*)
{
    editLine(this);
    dbFator = sideFactor(cdsLancContID->AsString());
    cdsContasLancParteAVRCDCONTCTBL->SetAsFloat(cdsContasLancParteAVRCDCONTCTBL->AsFloat()
                                                - cdsLancContVRLANCAMENT->AsFloat() * dbFator);
    setLineSide(this);
    cdsContasLancParteA->Post();
}

void TfrmLalurA::cdsLancContAfterDelete(TClientDataSet*)
{
    if (cdsLancCont->ChangeCount() > 0) {
        BusyScope busy(1);
        sendEntries(this);
        if (cdsLancCont->LogChanges) {
            cdsLancCont->MergeChangeLog();
        }
        // Copied only after the send returned, so if the send raises, the mirror still holds the
        // deleted entry.
        cdsLancContEspelho->SetData(cdsLancCont->Data());
        HabilitaBotoes(dtsLancCont);
    }
    AtualizaTotLancA();
}

// The offer to link an account's ledger items for a date range, and the walk that links them.
#include "accounts_Fixture.h"

#include "BusyIndicator.h"

#include "Cli_fsc41520.h"
#include "Exceptions.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TNumberEdit.h"
#include "TSpeedButton.h"

using classlib::mrNo;
using classlib::mrOk;
using classlib::mrYes;
using classlib::TDataSetState;

namespace {

class AutoLinkTest : public AccountsFixture {
protected:
    // Answers yes and types the range into the dialog and confirms it (or closes it when from
    // is invalid).
    void answerRange(const QDate& from, const QDate& to) { steps().answerAutomaticLinking(from, to); }
    // The toolbar's Confirmar with the new line focused saves it.
    void confirmLine() { driver().click(screen()->sbtConfirmar); }
};

TEST_F(AutoLinkTest, DecliningLeavesTheLineUnsavedAndGoesToTheEntries)
{
    openAdjustment();
    newLine(kContaC);
    dlg().expectMessage(mrNo, QStringLiteral("automaticamente"));
    dlg().expectMessage(mrOk, QStringLiteral("Lançamentos Contábeis devem ser informados."));
    confirmLine();
    EXPECT_EQ(screen()->cdsContasLancParteA->State(), TDataSetState::Insert);
    EXPECT_EQ(focused(), screen()->dbgLancContas);
    EXPECT_EQ(screen()->dbgLancContas->SelectedField(), screen()->cdsLancContDTLANCCONT);
    EXPECT_FALSE(calls().contains(QStringLiteral("setContasLancParteA")));
}

TEST_F(AutoLinkTest, ClosingTheDialogCancelsTheLinking)
{
    openAdjustment();
    newLine(kContaC);
    answerRange({}, {});
    dlg().expectError(QStringLiteral("As Datas informadas são inválidas. O relacionamento automático dos "
                                     "lançamentos será cancelada."));
    confirmLine();
    EXPECT_EQ(screen()->cdsContasLancParteA->State(), TDataSetState::Insert);
    EXPECT_FALSE(calls().contains(QStringLiteral("getLancContAut")));
}

TEST_F(AutoLinkTest, ARangeWithoutItemsSavesTheLineEmpty)
{
    openAdjustment();
    newLine(kContaC);
    answerRange(day(2, 1), day(2, 28));
    dlg().expectMessage(mrOk, QStringLiteral("Não existe lançamentos contábeis, no período informado, a serem "
                                             "cadastrados automaticamente."));
    // Saved empty, the line still wants its entries: Confirmar says so after the save.
    dlg().expectError(QStringLiteral("Lançamentos Contábeis devem ser informados."));
    confirmLine();
    TfrmLalurA* f = screen();
    EXPECT_EQ(f->cdsContasLancParteA->State(), TDataSetState::Browse);
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), 0);
    EXPECT_EQ(f->cdsContasLancParteAID->AsString(), QString());
    EXPECT_FALSE(boReplica);
    EXPECT_EQ(count(QStringLiteral("setContasLancParteA")), 1);
    EXPECT_EQ(count(QStringLiteral("setLancConta")), 0);
    // The range reached the server as whole days.
    const auto& log = f->netLalurA->callLog();
    auto it = std::find_if(log.begin(), log.end(),
                           [](const rpc::CallLogEntry& e) { return e.method == QLatin1String("getLancContAut"); });
    ASSERT_NE(it, log.end());
    EXPECT_EQ(it->args.value(0).toString(), QStringLiteral("01"));
    EXPECT_EQ(it->args.value(1).toString(), kContaC);
    EXPECT_EQ(it->args.value(2).toDate(), day(2, 1));
    EXPECT_EQ(it->args.value(3).toDate(), day(2, 28));
}

TEST_F(AutoLinkTest, ARangeWithItemsLinksEachOnceAfterTheLineIsSaved)
{
    openAdjustment();
    newLine(kContaC);
    answerRange(day(4, 1), day(4, 30));
    confirmLine();
    TfrmLalurA* f = screen();
    EXPECT_EQ(f->cdsLancCont->RecordCount(), 3);
    EXPECT_EQ(f->cdsLancCont->ChangeCount(), 0);
    // -10 + 20 + 5
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), 15);
    EXPECT_EQ(f->cdsContasLancParteAID->AsString(), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(adjustmentAmount(), 15);
    EXPECT_FALSE(boReplica);
    EXPECT_FALSE(lalurAUnit.replicando);
    EXPECT_FALSE(BusyIndicator::isActive()) << "every save released its busy indication";
    // Each item's save saves the line again, whose after-save reaches the walk in progress
    // again: it must not start a second one, or items would be linked twice.
    EXPECT_EQ(count(QStringLiteral("setLancConta")), 3);
    EXPECT_EQ(count(QStringLiteral("ValidaLancCont")), 3);
    // The line is saved once before the walk and once for each item.
    EXPECT_EQ(count(QStringLiteral("setContasLancParteA")), 4);
    // Shown once when the walk ended: what the last save leaves, as a fresh reckoning shows it.
    EXPECT_EQ(f->medTotLancA->text(), QStringLiteral("15,00 CR"));
    const QString additions = f->nedAdicao->text();
    const QString exclusions = f->nedExclusao->text();
    f->CalculaAdicExcl();
    EXPECT_EQ(f->nedAdicao->text(), additions);
    EXPECT_EQ(f->nedExclusao->text(), exclusions);
}

// Rows handed to the walk: one already linked, a duplicate, and one the server refuses. A rule of
// the walk itself: the rows are set directly, as no range the server answers holds them all.
TEST_F(AutoLinkTest, WalkSkipsLinkedRowsAndStopsAtARefusedOne)
{
    openAdjustment();
    lineWithEntry(kContaC, day(4, 1)); // C1 linked by hand
    TfrmLalurA* f = screen();
    const classlib::TFieldDefs defs = f->cdsReplicacao->FieldDefs();
    auto row = [&](const char* nr, const QDate& d, double amount, const char* side) {
        classlib::TRow r(defs.size());
        r[f->cdsReplicacaoCDEMPRESA->Index()] = QStringLiteral("01");
        r[f->cdsReplicacaoCDCONTCTBL->Index()] = kContaC;
        r[f->cdsReplicacaoDTLANCCONT->Index()] = classlib::dateToDays(d);
        r[f->cdsReplicacaoNRLANCCONT->Index()] = QString::fromLatin1(nr);
        r[f->cdsReplicacaoNRSEQLANC->Index()] = QStringLiteral("1");
        r[f->cdsReplicacaoDSHISTLANC->Index()] = QStringLiteral("Partida");
        r[f->cdsReplicacaoVRLANCAMENT->Index()] = amount;
        r[f->cdsReplicacaoID->Index()] = QString::fromLatin1(side);
        return r;
    };
    f->cdsReplicacao->SetData(classlib::TDataPacket(
        defs, {row("c1", day(4, 9), 10, "DB"), row("C2", day(4, 2), 20, "CR"), row("C2", day(4, 2), 20, "CR"),
               row("X9", day(4, 2), 7, "CR"), row("C3", day(4, 3), 5, "CR")}));
    const double before = f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(); // -10

    markCalls();
    dlg().expectError(QStringLiteral("Lançamento contábil inválido!"));
    EXPECT_THROW(f->ReplicaLancCont(), classlib::EAbort);

    EXPECT_FALSE(boReplica);
    EXPECT_FALSE(lalurAUnit.replicando);
    EXPECT_FALSE(BusyIndicator::isActive());
    EXPECT_EQ(count(QStringLiteral("setLancConta")), 1); // C2 only
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), before + 20);
    EXPECT_EQ(f->cdsLancCont->State(), TDataSetState::Insert); // X9 waits unposted
    EXPECT_EQ(f->cdsLancContNRLANCCONT->AsString(), QStringLiteral("X9"));
    EXPECT_FALSE(f->cdsLancContEspelho->Locate(QStringLiteral("NRLANCCONT"), QStringLiteral("C3")));
    // The total shown is the one of the entries saved before the refusal: -10 + 20.
    EXPECT_EQ(f->medTotLancA->text(), QStringLiteral("10,00 CR"));
}

TEST_F(AutoLinkTest, ALineWithEntriesIsSavedWithoutTheQuestion)
{
    openAdjustment();
    lineWithEntry(kContaA, day(3, 10));
    EXPECT_EQ(screen()->cdsContasLancParteA->State(), TDataSetState::Browse);
    EXPECT_FALSE(calls().contains(QStringLiteral("getLancContAut")));
}

} // namespace

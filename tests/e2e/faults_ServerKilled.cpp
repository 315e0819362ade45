// The server process killed (SIGKILL) at chosen and at seeded random points of a session, and
// in the middle of an automatic linking; then started again on the same database and port.
#include "Cli_fsc41500.h"
#include "Guard.h"
#include "Invariants.h"
#include "KillSwitch.h"
#include "TDBGrid.h"
#include "WorkingDay.h"

#include <QRegularExpression>
#include <random>

namespace e2e {
namespace {

using classlib::TDataPacket;

class FaultTest : public WorkingDay {
protected:
    void crashAndRestart()
    {
        server().kill();
        ASSERT_NO_THROW(server().restart());
    }
    void restartAfterKill()
    {
        server().kill(); // reaps the process killed from outside
        ASSERT_NO_THROW(server().restart());
    }

    // The screen told the user the connection was lost or could not be made.
    bool shownConnectionError() const
    {
        static const QRegularExpression text(
            QStringLiteral("Conexão com o servidor de aplicação perdida|Não foi possível conectar ao servidor de aplicação"));
        for (const auto& shown : dlg().shown()) {
            if (shown.kind == classlib::ScriptedDialogs::Kind::Error && text.match(shown.text).hasMatch()) {
                return true;
            }
        }
        return false;
    }
    classlib::ScriptedDialogs& dlg() const { return const_cast<FaultTest*>(this)->WorkingDay::dlg(); }

    // Every row the screen saw accepted is still on the server.
    void expectKept(const QString& what, const TDataPacket& accepted, const TDataPacket& fresh, const QString& key)
    {
        QStringList missing;
        for (const QString& p : Invariants::comparePackets(what, accepted, fresh, key)) {
            if (p.contains(QLatin1String("is on the screen, not on the server"))) {
                missing << p;
            }
        }
        EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    }
    void expectStoreConsistent(const QString& stage)
    {
        QStringList problems = Invariants::serverCheck(server().databasePath());
        problems << Invariants::uniqueNumbers(server().databasePath());
        problems << Invariants::amountsAddUp(server().databasePath());
        EXPECT_TRUE(problems.isEmpty()) << stage.toStdString() << ":\n" << problems.join(u'\n').toStdString();
    }
    void expectNothingPending()
    {
        TfrmLalurA* s = screen();
        EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
        EXPECT_EQ(s->cdsContasLancParteA->ChangeCount(), 0);
        EXPECT_EQ(s->cdsLancCont->ChangeCount(), 0);
    }
};

// Where the server goes down, in the user's steps of adding one adjustment.
enum class KillPoint { BeforeNewRow, BeforeConfirm };
struct ChosenCase {
    const char* name;
    KillPoint point;
};

class ChosenKillTest : public FaultTest, public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(ChosenKillTest, TheUserSeesTheErrorAndTheNextSaveGoesThrough)
{
    TfrmLalurA* s = screen();
    load();
    const double kept = newAdjustment(QStringLiteral("2.04"), QStringLiteral("4"), 100);
    confirm();
    const TDataPacket accepted = s->cdsLancParteAEspelho->Data();

    if (GetParam().point == KillPoint::BeforeNewRow) {
        server().kill();
        dlg().expectError();
        driver().focus(s->dbgPadrao);
        driver().click(s->sbtIncluir);
        EXPECT_TRUE(shownConnectionError());
        EXPECT_NE(s->cdsLancParteA->State(), classlib::TDataSetState::Insert) << "no row without a number";
        ASSERT_NO_THROW(server().restart());
        newAdjustment(QStringLiteral("2.08"), QStringLiteral("4"), 200);
        confirm();
    } else {
        const double nr = newAdjustment(QStringLiteral("2.08"), QStringLiteral("4"), 200);
        server().kill();
        dlg().expectError();
        confirm();
        EXPECT_TRUE(shownConnectionError());
        EXPECT_FALSE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr)) << "not accepted";
        ASSERT_NO_THROW(server().restart());
        if (s->cdsLancParteA->State() == classlib::TDataSetState::Browse) {
            // The row waits in the change log: the next save of another row carries it.
            newAdjustment(QStringLiteral("2.11"), QStringLiteral("4"), 300);
        }
        confirm();
        EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr)) << "the pending row went";
    }
    expectNothingPending();
    const QVariantList fresh = Invariants::freshLoad(server().port(), Invariants::loadedSelection(s));
    expectKept(QStringLiteral("adjustments"), accepted, fresh.value(0).value<TDataPacket>(), QStringLiteral("NRSEQLALURA"));
    EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), kept));
    expectConsistent(QStringLiteral("after the restart"));
}

INSTANTIATE_TEST_SUITE_P(Points, ChosenKillTest,
                         ::testing::Values(ChosenCase{"BeforeNewRow", KillPoint::BeforeNewRow},
                                           ChosenCase{"BeforeConfirm", KillPoint::BeforeConfirm}),
                         [](const auto& info) { return std::string(info.param.name); });

// The automatic linking of a quarter of one account, killed after a seeded number of the
// entries it links were stored.
class WalkKillTest : public FaultTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WalkKillTest, AcceptedEntriesStayAndPendingChangesGoWithTheNextSave)
{
    TfrmLalurA* s = screen();
    load();
    const double nr = newAdjustment(QStringLiteral("2.10"), QStringLiteral("2"), 0);
    openDetail();
    lineWithEntryByHand(kBrindes);

    const QDate from(year(), 1, 1);
    const QDate to(year(), 6, 30);
    const qint64 items = scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = '01' AND CDCONTCTBL = ? "
                                               "AND DTLANCCONT >= ? AND DTLANCCONT <= ?"),
                                {kEnergia, classlib::dateToDays(from), classlib::dateToDays(to)})
                             .toLongLong();
    ASSERT_GE(items, 3);
    std::mt19937 random(GetParam());
    const qint64 linkedFirst = 1 + qint64(random() % quint32(items - 2));
    const int delayUs = int(random() % 4000);
    const qint64 before = scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR")).toLongLong();

    {
        KillSwitch killer(serverPid(), server().databasePath(), QStringLiteral("LANCCONTLALUR"), before + linkedFirst, delayUs);
        classlib::guard([&] { lineWithAutomaticLinking(kEnergia, from, to, true); });
        EXPECT_TRUE(killer.fired()) << "the walk ended before " << linkedFirst << " entries were stored";
    }
    EXPECT_TRUE(shownConnectionError()) << dlg().shownTexts().join(u'\n').toStdString();
    EXPECT_FALSE(boReplica) << "the walk's flag is cleared when it stops";
    const TDataPacket acceptedLines = s->cdsContasEspelho->Data();
    const TDataPacket acceptedEntries = s->cdsLancContEspelho->Data();
    const TDataPacket acceptedAdjustments = s->cdsLancParteAEspelho->Data();

    restartAfterKill();
    expectStoreConsistent(QStringLiteral("after the crash"));
    const QVariantList accounts = Invariants::freshAccounts(server().port(), nr);
    expectKept(QStringLiteral("account lines"), acceptedLines, accounts.value(0).value<TDataPacket>(),
               QStringLiteral("NRSEQCONTLALURA"));
    expectKept(QStringLiteral("linked entries"), acceptedEntries, accounts.value(1).value<TDataPacket>(),
               QStringLiteral("NRSEQLANCLALURA"));
    const QVariantList fresh = Invariants::freshLoad(server().port(), Invariants::loadedSelection(s));
    expectKept(QStringLiteral("adjustments"), acceptedAdjustments, fresh.value(0).value<TDataPacket>(),
               QStringLiteral("NRSEQLALURA"));

    // The user carries on: the confirm button sends what is still pending.
    confirm();
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
    expectNothingPending();
    expectConsistent(QStringLiteral("after the next save"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, WalkKillTest, ::testing::Values(1u, 7u, 42u, 5u, 13u, 77u, 123u, 999u));

} // namespace
} // namespace e2e

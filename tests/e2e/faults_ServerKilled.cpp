// The server process killed (SIGKILL) at chosen and at seeded random points of a session, and
// in the middle of an automatic linking; then started again on the same database and port.
#include "Cli_fsc41500.h"
#include "Guard.h"
#include "HostSettings.h"
#include "Invariants.h"
#include "KillingRelay.h"
#include "TDBGrid.h"
#include "WorkingDay.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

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
        static const QRegularExpression text(QStringLiteral(
            "Conexão com o servidor de aplicação perdida|Não foi possível conectar ao servidor de aplicação"));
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
    expectKept(QStringLiteral("adjustments"), accepted, fresh.value(0).value<TDataPacket>(),
               QStringLiteral("NRSEQLALURA"));
    EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), kept));
    expectConsistent(QStringLiteral("after the restart"));
}

INSTANTIATE_TEST_SUITE_P(Points, ChosenKillTest,
                         ::testing::Values(ChosenCase{"BeforeNewRow", KillPoint::BeforeNewRow},
                                           ChosenCase{"BeforeConfirm", KillPoint::BeforeConfirm}),
                         [](const auto& info) { return std::string(info.param.name); });

// The automatic linking of the first half year of one account, the server killed when a chosen
// call of it reaches the server: in the line's own save before the walk, or in the saving of
// the first or the third entry of the walk. The adjustment whose send failed goes back into
// edit with its values; the lines and entries keep what was not accepted in their change logs,
// and the entries' mirror may already hold a posted entry the server never got (the entry's
// save copies it there before the line is saved); the next saves at each level send it all.
struct WalkKill {
    std::string name;
    QString method;
    int occurrence; // of the method, counted from the start of the linking
    int entry;      // the walk's entry being saved, 0: the line's own save
    int pendingAdjustments;
    int pendingLines;
    int pendingEntries;
};

void PrintTo(const WalkKill& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<WalkKill> walkKills()
{
    std::vector<WalkKill> out{
        {"LineSave_setLancamento", QStringLiteral("setLancamento"), 1, 0, 0, 1, 0},
        {"LineSave_ApagaParteB", QStringLiteral("ApagaParteB"), 1, 0, 0, 1, 0},
        {"LineSave_setContasLancParteA", QStringLiteral("setContasLancParteA"), 1, 0, 0, 1, 0},
    };
    for (int k : {1, 3}) {
        const std::string n = "Entry" + std::to_string(k) + "_";
        // The line's own save made the first adjustment, Part B and line calls.
        out.push_back({n + "getProximoCodigoLanc", QStringLiteral("getProximoCodigoLanc"), k, k, 0, 0, 0});
        out.push_back({n + "ValidaLancCont", QStringLiteral("ValidaLancCont"), k, k, 0, 0, 0});
        out.push_back({n + "setLancamento", QStringLiteral("setLancamento"), k + 1, k, 0, 1, 1});
        out.push_back({n + "ApagaParteB", QStringLiteral("ApagaParteB"), k + 1, k, 0, 1, 1});
        out.push_back({n + "setContasLancParteA", QStringLiteral("setContasLancParteA"), k + 1, k, 0, 1, 1});
        out.push_back({n + "setLancConta", QStringLiteral("setLancConta"), k, k, 0, 0, 1});
    }
    return out;
}

class WalkKillTest : public FaultTest, public ::testing::WithParamInterface<WalkKill> {
protected:
    KillingRelay& throughRelay()
    {
        m_relay = std::make_unique<KillingRelay>(server().port());
        HostSettings::setWebPort(m_relay->port());
        screen()->netLalurA->Close(); // the next call connects through the relay
        return *m_relay;
    }
    static QList<double> pendingInserts(const classlib::TClientDataSet& set, const QString& key)
    {
        QList<double> out;
        const classlib::TDelta delta = set.GetDelta();
        for (const classlib::TDeltaRow& row : delta.rows()) {
            if (row.op == classlib::TDeltaRow::Op::Insert) {
                out << row.newValues.value(delta.fieldIndex(key)).toDouble();
            }
        }
        return out;
    }
    static int savedEntriesOf(const TfrmLalurA* s, double line)
    {
        const TDataPacket saved = Invariants::savedState(*s->cdsLancCont, QStringLiteral("NRSEQLANCLALURA"));
        const int at = saved.fieldIndex(QStringLiteral("NRSEQCONTLALURA"));
        return int(std::count_if(saved.rows().begin(), saved.rows().end(),
                                 [&](const classlib::TRow& r) { return r.value(at).toDouble() == line; }));
    }

private:
    std::unique_ptr<KillingRelay> m_relay;
};

TEST_P(WalkKillTest, AcceptedEntriesStayAndPendingChangesGoWithTheNextSaves)
{
    const WalkKill& c = GetParam();
    TfrmLalurA* s = screen();
    KillingRelay& relay = throughRelay();
    load();
    newAdjustment(QStringLiteral("2.10"), QStringLiteral("2"), 0);
    openDetail();
    lineWithEntryByHand(kBrindes);

    const QDate from(year(), 1, 1);
    const QDate to(year(), 6, 30);
    ASSERT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = '01' AND CDCONTCTBL = ? "
                                    "AND DTLANCCONT >= ? AND DTLANCCONT <= ?"),
                     {kEnergia, classlib::dateToDays(from), classlib::dateToDays(to)})
                  .toLongLong(),
              4);
    relay.killAt(server().pid(), c.method, c.occurrence);
    classlib::guard([&] { lineWithAutomaticLinking(kEnergia, from, to, true); });
    ASSERT_TRUE(relay.fired()) << "no call " << c.name;
    EXPECT_TRUE(shownConnectionError()) << dlg().shownTexts().join(u'\n').toStdString();
    EXPECT_FALSE(boReplica) << "the walk's flag is cleared when it stops";
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), c.pendingAdjustments);
    EXPECT_EQ(s->cdsContasLancParteA->ChangeCount(), c.pendingLines);
    EXPECT_EQ(s->cdsLancCont->ChangeCount(), c.pendingEntries);
    // Not Locate: moving the line would post an entry left unposted, on a dead server.
    ASSERT_EQ(s->cdsContasLancParteACDCONTCTBL->AsString(), kEnergia) << "the line stays current";
    const double line = s->cdsContasLancParteANRSEQCONTLALURA->AsFloat();
    EXPECT_EQ(savedEntriesOf(s, line), std::max(c.entry - 1, 0)) << "the entries before the failing one are saved";
    const QList<double> unsent = pendingInserts(*s->cdsLancCont, QStringLiteral("NRSEQLANCLALURA"));

    restartAfterKill();
    relay.resume();
    // The server holds exactly what it accepted: nothing lost, nothing it never got. The
    // amounts may not add up yet: a line is saved before its entry, an adjustment before its line.
    const QStringList store =
        Invariants::serverCheck(server().databasePath()) + Invariants::uniqueNumbers(server().databasePath());
    EXPECT_TRUE(store.isEmpty()) << store.join(u'\n').toStdString();
    const QStringList accepted = Invariants::acceptedMatchServer(s, server().port());
    EXPECT_TRUE(accepted.isEmpty()) << accepted.join(u'\n').toStdString();

    // The user carries on: completes the entry the walk left unposted, links one more posting
    // by hand (saving the entry, the line and the adjustment), and confirms.
    if (s->cdsLancCont->State() != classlib::TDataSetState::Browse) {
        EXPECT_TRUE(driver().focus(s->dbgLancContas));
        confirm();
        EXPECT_EQ(s->cdsLancCont->State(), classlib::TDataSetState::Browse);
    }
    ASSERT_TRUE(s->cdsContasLancParteA->Locate(QStringLiteral("NRSEQCONTLALURA"), line));
    linkEntryByHand(firstItemDate(kEnergia, to.addDays(1)));
    confirm();
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
    expectNothingPending();
    const QVariantList fresh = Invariants::freshAccounts(server().port(), s->cdsLancParteANRSEQLALURA->AsFloat());
    const TDataPacket entries = fresh.value(1).value<TDataPacket>();
    for (double nr : unsent) {
        const int at = entries.fieldIndex(QStringLiteral("NRSEQLANCLALURA"));
        EXPECT_TRUE(std::any_of(entries.rows().begin(), entries.rows().end(),
                                [&](const classlib::TRow& r) { return r.value(at).toDouble() == nr; }))
            << "the entry " << nr << " left unsent went with the next save";
    }
    const QStringList saved = Invariants::acceptedMatchServer(s, server().port());
    EXPECT_TRUE(saved.isEmpty()) << saved.join(u'\n').toStdString();
    expectConsistent(QStringLiteral("after the next saves"));
}

INSTANTIATE_TEST_SUITE_P(Calls, WalkKillTest, ::testing::ValuesIn(walkKills()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace e2e

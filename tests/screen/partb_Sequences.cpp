// The Part B calls around saving and deleting an adjustment, and the balances on the server. The
// Part B account is set as the lookup sets it (see newRow); the rest is typed and clicked.
#include "adjustments_AdjustmentTestBase.h"

#include "TestServer.h"

#include <functional>

namespace {

// The two Part B accounts whose balances the table tracks. The demo data starts the first at 13300
// and the second at -12000.
const QString kProvisoes = QStringLiteral("2.1.1.02.0003");
const QString kPrejuizos = QStringLiteral("2.3.1.01.0003");

class PartBTest : public AdjustmentTest {
public:
    // The server's stored balance, read from its database file without writing to it.
    double saldo(const QString& conta)
    {
        // The binds follow the order of the question marks: company, account, tax. A missing row
        // reads as 0, so a balance expected to be 0 could not be told from an absent one; the
        // figures used below are all non-zero.
        return server()
            .query(QStringLiteral(
                       "SELECT VRSALDO FROM SALDOPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?"),
                   {QStringLiteral("01"), conta, QStringLiteral("I")})
            .value(0)
            .value(0)
            .toDouble();
    }
};

// One row of the table: what the user does, then the exact list of calls it must cause and the two
// balances it must leave.
struct Sequence {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // ASCII letters and digits.
    const char* name;
    // Has to mark the calls itself just before its last step, directly or through post();
    // otherwise calls made while the row was being prepared would count as well.
    std::function<void(PartBTest*, TfrmLalurA*)> act; // ends with the post or the delete
    // Compared as a whole, so an extra call, a missing one or a different order fails the test.
    QStringList calls;
    double provisoes; // balances afterwards (start: 17500 - 4200)
    double prejuizos; // start: -12000
};

class PartBSequencesTest : public PartBTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(PartBSequencesTest, CallsInOrderAndBalances)
{
    const Sequence& c = GetParam();
    load();
    // The expected balances are absolute figures worked out from these two, so the test stops here
    // if the demo data differs.
    ASSERT_DOUBLE_EQ(saldo(kProvisoes), 13300.0);
    ASSERT_DOUBLE_EQ(saldo(kPrejuizos), -12000.0);
    // An ASSERT that fails inside act ends only that lambda; the comparisons below still run and
    // may report further failures that follow from it.
    c.act(this, screen());
    EXPECT_EQ(calls(), c.calls);
    EXPECT_DOUBLE_EQ(saldo(kProvisoes), c.provisoes);
    EXPECT_DOUBLE_EQ(saldo(kPrejuizos), c.prejuizos);
    // Must be empty again after each sequence, also after those that changed the account.
    EXPECT_TRUE(stContaParteB.isEmpty());
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
}

using P = PartBTest;
using F = TfrmLalurA;

// Clicks Confirmar after marking the calls, so the list holds only what the save did.
void post(P* t, F*)
{
    t->mark();
    EXPECT_FALSE(t->postRefused());
}

// Takes Latin-1 text, which is enough for the field names, codes and amounts passed here. A failed
// ASSERT returns to the caller, which still goes on to post.
void typeCell(P* t, F* s, const char* field, const char* text)
{
    t->driver().typeIntoCell(s->dbgPadrao, QString::fromLatin1(field), QString::fromLatin1(text));
    ASSERT_TRUE(t->driver().selectColumn(s->dbgPadrao, QStringLiteral("DSHISTLANC"))); // leaves the cell
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartBSequencesTest,
    ::testing::Values(Sequence{"NewType1",
                               [](P* t, F* s) {
                                   // A new adjustment of 1000 adds to its account: 13300 + 1000 =
                                   // 14300.
                                   t->newRow(QStringLiteral("2.06"), QStringLiteral("1"), 1000,
                                             QStringLiteral("Nova provisão"), kProvisoes);
                                   post(t, s);
                               },
                               {"setLancamento", "ExcluiLancLalur", "AtualizaParteB"},
                               14300.0,
                               -12000.0},
                      Sequence{"AccountChanged",
                               [](P* t, F* s) {
                                   t->editRow(QStringLiteral("2.06"));
                                   // The 17500 of 2.06 moves between accounts: 13300 - 17500 =
                                   // -4200 on the old one and -12000 + 17500 = 5500 on the new
                                   // one. This is the one sequence that expects
                                   // AtualizaSaldoParteB, and it comes before the save.
                                   s->cdsLancParteACDCONTCTBLB->SetAsString(kPrejuizos);
                                   post(t, s);
                               },
                               {"AtualizaSaldoParteB", "setLancamento", "ExcluiLancLalur", "AtualizaParteB"},
                               -4200.0,
                               5500.0},
                      Sequence{"AccountUnchanged",
                               [](P* t, F* s) {
                                   t->editRow(QStringLiteral("2.06"));
                                   // Only the difference reaches the balance: the amount falls
                                   // from 17500 to 17000, so 13300 becomes 12800. With the same
                                   // account, AtualizaSaldoParteB is not expected.
                                   typeCell(t, s, "VRLANCAMENT", "17000");
                                   post(t, s);
                               },
                               {"setLancamento", "ExcluiLancLalur", "AtualizaParteB"},
                               12800.0,
                               -12000.0},
                      Sequence{"Type1To2",
                               [](P* t, F* s) {
                                   t->editRow(QStringLiteral("2.06"));
                                   // Leaving relationship 1 takes the whole 17500 out of Part B,
                                   // 13300 - 17500 = -4200, so ApagaParteB stands where the other
                                   // saves have ExcluiLancLalur and AtualizaParteB.
                                   typeCell(t, s, "IDRELACAO", "2");
                                   post(t, s);
                               },
                               {"setLancamento", "ApagaParteB"},
                               -4200.0,
                               -12000.0},
                      Sequence{"AccountAndTypeChanged",
                               [](P* t, F* s) {
                                   t->editRow(QStringLiteral("2.06"));
                                   // The relationship change decides the outcome: the calls are
                                   // those of Type1To2, the old account loses its 17500 and the
                                   // newly chosen account stays at -12000, because nothing is
                                   // posted to it.
                                   s->cdsLancParteACDCONTCTBLB->SetAsString(kPrejuizos);
                                   s->cdsLancParteAIDRELACAO->SetAsString(QStringLiteral("2"));
                                   post(t, s);
                               },
                               {"setLancamento", "ApagaParteB"},
                               -4200.0,
                               -12000.0},
                      Sequence{"Type1Deleted",
                               [](P* t, F* s) {
                                   ASSERT_TRUE(t->driver().selectRowWhere(s->dbgPadrao, QStringLiteral("CDLANCAMENT"),
                                                                          QStringLiteral("3.01")));
                                   // Deleting does not go through post(), so the calls are marked
                                   // here, after the row is selected.
                                   t->mark();
                                   // The answer is queued before the click, since the question
                                   // comes up while the click is being handled.
                                   t->dlg().expectMessage(classlib::mrYes);
                                   // 3.01 had taken 4200 out of the account, so deleting it gives
                                   // that back: 13300 + 4200 = 17500. Here ApagaParteB comes
                                   // before setLancamento, the reverse of the order when a save
                                   // removes the Part B entry.
                                   t->driver().click(s->sbtExcluir);
                               },
                               {"ApagaParteB", "setLancamento", "ExcluiLancLalur"},
                               17500.0,
                               -12000.0}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

} // namespace

// Values the databases cannot keep, keys the client chose and Part B writers at once: the
// same answer on both drivers, and the stored data stays consistent.
#include "StoreFixture.h"

#include "Database.h"
#include "InvariantChecker.h"
#include "Layouts.h"
#include "RpcError.h"

#include <thread>

using classlib::TDataPacket;
using classlib::TRow;

namespace {

// PostgreSQL text cannot hold a NUL, and half a surrogate pair has no UTF-8 form. The second case
// puts the NUL between letters, so a check of the first or last character alone would miss it.
const struct {
    const char* name;
    QString text;
} kUnstorable[] = {
    {"NUL", QString(QChar(0))},
    {"NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
    {"lone surrogate", QString(QChar(0xD800))},
};

int adjustments(server::Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA")).toInt();
}

class HostileValueTest : public StoreFixture {};

TEST_P(HostileValueTest, TextsTheDatabaseCannotKeepAreRefusedOnWriteAndFindNothing)
{
    namespace L = server::layouts;
    const int before = adjustments(*db);
    for (const auto& u : kUnstorable) {
        // A freshly drawn number leaves the text as the only reason for a refusal. Column 6 is
        // DSHISTLANC, which the message must name.
        TRow row = adjustmentRow(service->getProximoCodigo(), "4", 1.0);
        row[6] = u.text;
        try {
            service->setLancamento(insertDelta(L::lancParteA(), {row}));
            ADD_FAILURE() << u.name << ": accepted";
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::ServerRefusal) << u.name;
            EXPECT_TRUE(e.Message().contains(QStringLiteral("DSHISTLANC"))) << u.name << ": " << e.what();
        }
        const TDataPacket table(L::tabelaImportada(), {{QStringLiteral("2.01"), u.text, QVariant(), QVariant(),
                                                        QVariant(), QStringLiteral("A")}});
        EXPECT_THROW(service->setTabelas(table, QStringLiteral("0")), rpc::RpcError) << u.name;
        EXPECT_EQ(adjustments(*db), before) << u.name;

        // Reads answer differently from writes: a text that cannot be stored matches nothing, so
        // these calls return false or empty. An exception from one of them would fail the test.
        EXPECT_FALSE(service->ValidaLancCont(QStringLiteral("01"), u.text, QStringLiteral("1"))) << u.name;
        EXPECT_TRUE(service->getLancContAut(QStringLiteral("01"), u.text, 0, 1e6).isEmpty()) << u.name;
        EXPECT_TRUE(service->getPesqLancCont(u.text, 0, QStringLiteral("4.1.1.01.0004")).isEmpty()) << u.name;
        // The answer holds two packets. The adjustments are empty for the unknown company, but the
        // second packet still has its 30 rows.
        const QVariantList loaded = service->GetLancParteA(u.text, 0, 1e6, QStringLiteral("I"));
        EXPECT_TRUE(loaded.at(0).value<TDataPacket>().isEmpty()) << u.name;
        EXPECT_EQ(loaded.at(1).value<TDataPacket>().rows().size(), 30) << u.name;
        QString account = u.text;
        EXPECT_TRUE(service->AtualizaSaldoParteB(QStringLiteral("01"), 1, QStringLiteral("S"), account)) << u.name;
    }
    EXPECT_EQ(service->setTabelas(TDataPacket(L::tabelaImportada(), {}), QStringLiteral("1")), true);
}

TEST_P(HostileValueTest, KeysTheClientChoseKeepLaterDrawsUnique)
{
    namespace L = server::layouts;
    // A client may choose whole numbers from 1 up to below 1e12. The accepted keys come last and
    // in rising order, since each one stored pushes the later draws above it.
    const struct {
        double key;
        bool accepted;
    } cases[] = {{0.5, false},
                 {0.0, false},
                 {-1.0, false},
                 {1e15, false},
                 {1e300, false},
                 // Not drawn and above what a client may choose: kept for the draws.
                 {999999999999999.0, false},
                 {1e12, false},
                 {5000000.0, true},
                 {999999999999.0, true}};
    for (const auto& c : cases) {
        // Seventeen digits keep close keys apart in the failure text: with the default six,
        // 999999999999999 would print as 1e+15, like the case before it.
        const std::string where = QString::number(c.key, 'g', 17).toStdString();
        const TRow row = adjustmentRow(c.key, "4", 1.0);
        if (!c.accepted) {
            EXPECT_THROW(service->setLancamento(insertDelta(L::lancParteA(), {row})), rpc::RpcError) << where;
            continue;
        }
        ASSERT_TRUE(service->setLancamento(insertDelta(L::lancParteA(), {row}))) << where;
        const QStringList problems = server::InvariantChecker::check(*db);
        EXPECT_TRUE(problems.isEmpty()) << where << ": " << problems.join('\n').toStdString();
        // The draw must pass the key just stored, and a second draw must pass the first. After
        // 999999999999 the numbers therefore come from the range that clients may not choose.
        const double next = service->getProximoCodigo();
        EXPECT_GT(next, c.key) << where;
        EXPECT_GT(service->getProximoCodigo(), next) << where;
    }
}

TEST_P(HostileValueTest, PartBWritersAtOnceKeepEachBalanceTheSumOfItsMovements)
{
    namespace L = server::layouts;
    const QString account = QStringLiteral("1.2.1.01.0002");
    constexpr int kWriters = 8;
    constexpr int kEach = 15;
    std::vector<std::thread> threads;
    QStringList failures[kWriters];
    for (int t = 0; t < kWriters; ++t) {
        // The writer's index is captured by value because the loop goes on changing t. Each thread
        // opens its own Database, as a Qt SQL connection belongs to the thread that made it, and
        // writes only to its own failures slot, so no lock is needed. The catch matters: an
        // exception leaving a thread function ends the whole process.
        threads.emplace_back([&, t] {
            try {
                server::Database own(settings);
                server::LalurService s(own);
                for (int i = 0; i < kEach; ++i) {
                    const double nr = s.getProximoCodigo();
                    s.setLancamento(insertDelta(L::lancParteA(),
                                                {adjustmentRow(nr, "1", 10.0 + t, account,
                                                               i % 2 ? QStringLiteral("E") : QStringLiteral("A"))}));
                    // Called twice on purpose: repeating the update for one adjustment must not
                    // count its movement again.
                    s.AtualizaParteB(QStringLiteral("01"), nr);
                    s.AtualizaParteB(QStringLiteral("01"), nr);
                }
            } catch (const std::exception& e) {
                failures[t] << QString::fromUtf8(e.what());
            }
        });
    }
    // The failures and the stored data are read only after every writer has ended.
    for (auto& th : threads) {
        th.join();
    }
    for (const QStringList& f : failures) {
        EXPECT_TRUE(f.isEmpty()) << f.join('\n').toStdString();
    }
    const QStringList problems = server::InvariantChecker::check(*db);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    // Per writer: 8 additions and 7 exclusions of the same amount.
    double expected = 0;
    // Seven additions and exclusions cancel out, leaving one amount per writer: 10 + 11 + ... + 17
    // = 108. The sum starts from zero, so the account must have no balance before the test.
    for (int t = 0; t < kWriters; ++t) {
        expected += 10.0 + t;
    }
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT VRSALDO FROM SALDOPARTEB WHERE CDEMPRESA = '01' AND CDCONTCTBLB = ? "
                                  "AND IDTRIBUTO = 'I'"),
                   {account})
            .toDouble(),
        expected);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HostileValueTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

// The checker's amount rules: an account line holds the signed sum of its linked entries, an
// adjustment of relationship 2 or 3 with lines the absolute value of their sum.
#include "StoreFixture.h"

#include "Database.h"
#include "InvariantChecker.h"
#include "Layouts.h"

using classlib::TRow;

namespace {

// Builds a small consistent set of adjustments, account lines and entries on each driver, then
// breaks one value at a time and reads what the checker reports. SetUp reserves the keys and
// stores the rows through the service, parents before children. The test then changes them with
// plain SQL, so the service has no part in the broken values. The keys are members so that the
// updates and the expected messages name the same rows. Each case restores its value before the
// next begins, so a report belongs to that case alone.
class InvariantAmountTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one must stop by
        // itself before it uses the service.
        if (IsSkipped()) {
            return;
        }
        namespace L = server::layouts;
        for (double* nr : {&rel3, &rel2, &rel4, &rel2Empty}) {
            *nr = service->getProximoCodigo();
        }
        for (double* nr : {&debitLine, &emptyLine, &creditLine, &mixedLine, &freeLine, &freeEmptyLine}) {
            *nr = service->getProximoCodigoConta();
        }
        for (double* nr : {&debit10, &debit20, &credit5, &debit2, &credit7}) {
            *nr = service->getProximoCodigoLanc();
        }
        // The amounts follow from the lines stored next: relationship 3 has one line of -30, hence
        // 30; relationship 2 has 0, 5 and -2, hence 3. The 99 and the 50 match no sum, as
        // relationship 4 and an adjustment without lines are free.
        service->setLancamento(
            insertDelta(L::lancParteA(), {adjustmentRow(rel3, "3", 30.0), adjustmentRow(rel2, "2", 3.0),
                                          adjustmentRow(rel4, "4", 99.0), adjustmentRow(rel2Empty, "2", 50.0)}));
        service->setContasLancParteA(
            insertDelta(L::contasLancParteA(), {lineRow(rel3, debitLine, -30.0), lineRow(rel2, emptyLine, 0.0),
                                                lineRow(rel2, creditLine, 5.0), lineRow(rel2, mixedLine, -2.0),
                                                lineRow(rel4, freeLine, 7.0), lineRow(rel4, freeEmptyLine, 0.0)}));
        // Entries are debits unless column 7 says CR. Debits count as negative, so 10 and 20 make
        // the line -30, while the credit of 5 makes its line +5.
        auto credit = [](TRow row) {
            row[7] = QStringLiteral("CR");
            return row;
        };
        service->setLancConta(
            insertDelta(L::lancCont(), {entryRow(debitLine, debit10, 10.0), entryRow(debitLine, debit20, 20.0),
                                        credit(entryRow(creditLine, credit5, 5.0)), entryRow(mixedLine, debit2, 2.0),
                                        credit(entryRow(freeLine, credit7, 7.0))}));
    }

    double rel3 = 0, rel2 = 0, rel4 = 0, rel2Empty = 0;
    double debitLine = 0, emptyLine = 0, creditLine = 0, mixedLine = 0, freeLine = 0, freeEmptyLine = 0;
    double debit10 = 0, debit20 = 0, credit5 = 0, debit2 = 0, credit7 = 0;
};

TEST_P(InvariantAmountTest, ConsistentAmountsPassAndEachBrokenOneIsReported)
{
    const QStringList clean = server::InvariantChecker::checkAmounts(*db);
    ASSERT_TRUE(clean.isEmpty()) << clean.join('\n').toStdString();

    const QString entryAmount = QStringLiteral("UPDATE LANCCONTLALUR SET VRLANCAMENT = ? WHERE NRSEQLANCLALURA = ?");
    const QString entrySide = QStringLiteral("UPDATE LANCCONTLALUR SET ID = ? WHERE NRSEQLANCLALURA = ?");
    // Line amounts are changed only under relationship 4, whose own amount is free. Under 2 or 3
    // the same change would also upset the adjustment and give a second violation.
    const QString lineAmount = QStringLiteral("UPDATE CONTASLANCPARTEA SET VRCDCONTCTBL = ? WHERE NRSEQCONTLALURA = ?");
    // The 7 tried on rel2 is 5 + 2 with the signs dropped; the rule wants |0 + 5 - 2| = 3.
    const QString adjustmentAmount = QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = ? WHERE NRSEQLALURA = ?");
    struct Case {
        const char* name;
        const QString& sql;
        // Values in the order of the two placeholders: the new value, then the row's key.
        QVariantList broken;
        QVariantList repaired;
        // The space after the number in "Conta %1 " keeps account 1 from matching a message about
        // account 12.
        QString reported; // start of the one violation expected; empty: none
    } cases[] = {
        {"entry amount changed under its line",
         entryAmount,
         {11.0, debit10},
         {10.0, debit10},
         QStringLiteral("Conta %1 do lançamento %2").arg(debitLine).arg(rel3)},
        {"debit entry turned credit",
         entrySide,
         {QStringLiteral("CR"), debit20},
         {QStringLiteral("DB"), debit20},
         QStringLiteral("Conta %1 ").arg(debitLine)},
        {"line without entries holding an amount",
         lineAmount,
         {3.0, freeEmptyLine},
         {0.0, freeEmptyLine},
         QStringLiteral("Conta %1 ").arg(freeEmptyLine)},
        {"line amount with the wrong sign",
         lineAmount,
         {7.0 * -1, freeLine},
         {7.0, freeLine},
         QStringLiteral("Conta %1 ").arg(freeLine)},
        {"line amount within half a cent", entryAmount, {7.004, credit7}, {7.0, credit7}, {}},
        {"relationship 3 amount off its lines",
         adjustmentAmount,
         {29.9, rel3},
         {30.0, rel3},
         QStringLiteral("Lançamento %1 (relação 3)").arg(rel3)},
        {"relationship 2 amount as the plain sum of sides",
         adjustmentAmount,
         {7.0, rel2},
         {3.0, rel2},
         QStringLiteral("Lançamento %1 (relação 2)").arg(rel2)},
        {"relationship 2 amount within half a cent", adjustmentAmount, {3.005, rel2}, {3.0, rel2}, {}},
        {"relationship 4 amount is free", adjustmentAmount, {1.0, rel4}, {99.0, rel4}, {}},
        {"relationship 2 without lines is free", adjustmentAmount, {0.0, rel2Empty}, {50.0, rel2Empty}, {}},
    };
    for (const Case& c : cases) {
        db->run(c.sql, c.broken);
        const QStringList problems = server::InvariantChecker::checkAmounts(*db);
        if (c.reported.isEmpty()) {
            EXPECT_TRUE(problems.isEmpty()) << c.name << ": " << problems.join('\n').toStdString();
        } else {
            // A wrong count leaves the test here, before the repair, so no later case runs on a
            // store that is still broken.
            ASSERT_EQ(problems.size(), 1) << c.name << ": " << problems.join('\n').toStdString();
            EXPECT_TRUE(problems.first().startsWith(c.reported)) << c.name << ": " << problems.first().toStdString();
        }
        db->run(c.sql, c.repaired);
        EXPECT_TRUE(server::InvariantChecker::checkAmounts(*db).isEmpty()) << c.name << ": not repaired";
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, InvariantAmountTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

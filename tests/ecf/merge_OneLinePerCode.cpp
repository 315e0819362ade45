// Adjustments of one code in one period become one line: values summed, children merged by
// their keys, entry numbers distinct, histories joined.
#include "BlockBuilder.h"
#include "BlockWriter.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ecf;

namespace {

// amount is given without a sign, in cents; side carries the direction, DB for a debit.
LinkedEntry entry(const char* number, const char* item, Cents amount, const char* side)
{
    LinkedEntry e;
    e.date = QDate(2025, 2, 1);
    e.number = QString::fromLatin1(number);
    e.item = QString::fromLatin1(item);
    e.amount = amount;
    e.side = QString::fromLatin1(side);
    return e;
}

// Keeps the rule that a line's amount is the signed sum of its entries: DB entries of 10000 and
// 20000 give -30000 and side D. entries is moved from last, after the loop has read it.
AccountLine line(const char* account, QVector<LinkedEntry> entries)
{
    AccountLine l;
    l.account = QString::fromLatin1(account);
    for (const LinkedEntry& e : entries) {
        l.amount += e.signedAmount();
    }
    l.side = l.amount < 0 ? QStringLiteral("D") : QStringLiteral("C");
    l.entries = std::move(entries);
    return l;
}

// The tax, code and kind are fixed, so the date alone decides which adjustments fall on one line.
// With a Part B account the movement equals the amount, positive as for an addition; without one
// it stays unset, which is not the same as zero.
Adjustment adjustment(double nr, const QDate& date, const char* relation, Cents amount, const char* history,
                      const char* partB = "")
{
    Adjustment a;
    a.nrSeqLalurA = nr;
    a.tax = QStringLiteral("I");
    a.date = date;
    a.code = QStringLiteral("2.02");
    a.description = QStringLiteral("Brindes");
    a.kind = QStringLiteral("A");
    a.relation = QString::fromLatin1(relation);
    a.amount = amount;
    a.history = QString::fromUtf8(history);
    a.partBAccount = QString::fromLatin1(partB);
    if (*partB) {
        a.partBMovement = amount;
    }
    return a;
}

// The register covers the whole of 2025, so annual and quarterly periods can both be built from
// it. Its one standard code is the one adjustment() uses.
Register registerOf(QVector<Adjustment> adjustments)
{
    Register reg;
    reg.company = QStringLiteral("01");
    reg.year = 2025;
    reg.from = QDate(2025, 1, 1);
    reg.to = QDate(2025, 12, 31);
    reg.standardCodes.append({QStringLiteral("I"),
                              4,
                              QStringLiteral("2.02"),
                              QStringLiteral("Brindes"),
                              QStringLiteral("A"),
                              {},
                              QDate(2014, 1, 1),
                              {}});
    reg.adjustments = std::move(adjustments);
    return reg;
}

// The rows are joined without the file's outer bars; an empty field shows as two bars together, as
// in M310|4.1.1.01.0004||400,00|D.
QStringList fileLines(const BlockM& block)
{
    QStringList out;
    for (const QStringList& r : BlockWriter::records(block)) {
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

TEST(Merge, TwoAdjustmentsOfOneCodeMakeOneLineWithTheirChildrenMergedByKey)
{
    // Both on 4.1.1.01.0004 (same key), the second also on 4.1.1.01.0005 (its own key); posting
    // 000010 is linked by both and listed once.
    Adjustment first = adjustment(1, QDate(2025, 3, 31), "2", 30000, "Brindes de março");
    first.lines = {line("4.1.1.01.0004", {entry("000010", "1", 10000, "DB"), entry("000011", "1", 20000, "DB")})};
    Adjustment second = adjustment(2, QDate(2025, 6, 30), "2", 12550, "Brindes de junho");
    second.lines = {line("4.1.1.01.0005", {entry("000020", "1", 2550, "DB")}),
                    line("4.1.1.01.0004", {entry("000010", "2", 5000, "DB"), entry("000012", "1", 5000, "DB")})};
    const Register reg = registerOf({first, second});
    Findings notes;
    // The line is worth 30000 + 12550 = 42550 cents. Account 4.1.1.01.0004 collects 10000 + 20000
    // + 5000 + 5000, or 400,00: posting 000010 adds both its items to the value though its number
    // appears once.
    const BlockM block = BlockBuilder::build(reg, PeriodKind::Annual, &notes);
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(fileLines(block), QStringList({
                                    QStringLiteral("M001|0"),
                                    QStringLiteral("M030|01012025|31122025|A00"),
                                    QStringLiteral("M300|2.02|Brindes|A|2|425,50|Brindes de março; Brindes de junho"),
                                    QStringLiteral("M310|4.1.1.01.0004||400,00|D"),
                                    QStringLiteral("M312|000010"),
                                    QStringLiteral("M312|000011"),
                                    QStringLiteral("M312|000012"),
                                    QStringLiteral("M310|4.1.1.01.0005||25,50|D"),
                                    QStringLiteral("M312|000020"),
                                    QStringLiteral("M990|10"),
                                }));
    ASSERT_EQ(block.periods.first().irpj.size(), 1);
    // One source for each adjustment merged into the line.
    EXPECT_EQ(block.periods.first().irpj.first().sources.size(), 2);
}

TEST(Merge, PartBAccountsMergeByAccountAndQuartersKeepTheirOwnLines)
{
    Register reg = registerOf({adjustment(1, QDate(2025, 1, 10), "1", 1000, "Janeiro", "2.1.1.02.0003"),
                               adjustment(2, QDate(2025, 2, 10), "1", 2000, "Janeiro", "2.1.1.02.0003"),
                               adjustment(3, QDate(2025, 3, 10), "1", 4000, "", "2.3.1.01.0003"),
                               adjustment(4, QDate(2025, 4, 10), "1", 8000, "Abril", "2.1.1.02.0003")});
    // Account 2.1.1.02.0003 takes 10,00 + 20,00 + 80,00 = 110,00. The history Janeiro is written
    // once though two adjustments bear it, and the empty history adds no separator.
    EXPECT_EQ(fileLines(BlockBuilder::build(reg, PeriodKind::Annual)),
              QStringList({QStringLiteral("M001|0"), QStringLiteral("M030|01012025|31122025|A00"),
                           QStringLiteral("M300|2.02|Brindes|A|1|150,00|Janeiro; Abril"),
                           QStringLiteral("M305|2.1.1.02.0003|110,00|D"), QStringLiteral("M305|2.3.1.01.0003|40,00|D"),
                           QStringLiteral("M990|6")}));
    const QStringList quarterly = fileLines(BlockBuilder::build(reg, PeriodKind::Quarterly));
    // Skips M001 and stops at the M030 of T03. April's 80,00 moves to T02, which leaves 70,00 in
    // T01.
    EXPECT_EQ(quarterly.mid(1, 8),
              QStringList(
                  {QStringLiteral("M030|01012025|31032025|T01"), QStringLiteral("M300|2.02|Brindes|A|1|70,00|Janeiro"),
                   QStringLiteral("M305|2.1.1.02.0003|30,00|D"), QStringLiteral("M305|2.3.1.01.0003|40,00|D"),
                   QStringLiteral("M030|01042025|30062025|T02"), QStringLiteral("M300|2.02|Brindes|A|1|80,00|Abril"),
                   QStringLiteral("M305|2.1.1.02.0003|80,00|D"), QStringLiteral("M030|01072025|30092025|T03")}));
    // T03 and T04 have no adjustments and still get an M030 each: M001, the 8 rows above, the M030
    // of T04 and M990 make 11.
    EXPECT_EQ(quarterly.last(), QStringLiteral("M990|11"));
}

// Cents are summed as integers: a thousand adjustments of 0,10 make exactly 100,00.
TEST(Merge, ValuesAreSummedExactlyInCents)
{
    QVector<Adjustment> many;
    for (int i = 0; i < 1000; ++i) {
        // 0.1 has no exact double, but it becomes 10 cents before anything is added, so a thousand
        // of them make 10000 with no drift.
        many.append(adjustment(i + 1, QDate(2025, 5, 1), "4", *money::fromStored(0.1), "Centavos"));
    }
    const BlockM block = BlockBuilder::build(registerOf(many), PeriodKind::Annual);
    EXPECT_EQ(block.periods.first().irpj.first().value, 10000);
    EXPECT_EQ(money::fileText(10000), QStringLiteral("100,00"));
    EXPECT_EQ(money::fileText(-5), QStringLiteral("-0,05"));
    EXPECT_EQ(money::displayText(123456789), QStringLiteral("1.234.567,89"));
    // A half cent rounds away from zero, here up to 123457 and below down to -1.
    EXPECT_EQ(money::fromStored(1234.565), std::optional<Cents>(123457));
    EXPECT_EQ(money::fromStored(-0.005), std::optional<Cents>(-1));
    // A value out of range gives an empty optional, not a clipped amount. The limit lies between
    // 9999999999999.99, which is 15 digits of cents, and 1e13; up to there neighbouring doubles
    // are less than a cent apart.
    EXPECT_FALSE(money::fromStored(1e17).has_value());
    EXPECT_FALSE(money::fromStored(1e13).has_value());
    EXPECT_EQ(money::fromStored(9999999999999.99), std::optional<Cents>(999999999999999));
    EXPECT_FALSE(money::fromStored(std::numeric_limits<double>::infinity()).has_value());
}

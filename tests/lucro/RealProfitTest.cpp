#include "RealProfit.h"

#include <gtest/gtest.h>

using lucro::Cents;
using lucro::Demonstration;
using lucro::ProfitAdjustment;
using lucro::ProfitPeriod;
using lucro::ProfitYear;
using lucro::RealProfit;

namespace {

constexpr int kYear = 2025;

struct Adj {
    const char* kind;
    Cents amount;
    const char* code = "";
    const char* period = "A00"; // dated on the last day of it
};

// A period with hand-computed figures (cents).
struct Case {
    const char* name;
    const char* tax;
    const char* period;
    Cents profit; // typed
    std::vector<Adj> adjustments;
    Cents line171;
    Cents limit;
    Cents excess;
    Cents line175;
    Cents normalTax;
    Cents additionalTax;
};

const Case kCases[] = {
    // 500.000 + 30.000 - 10.000 = 520.000; IRPJ 15 % = 78.000; 10 % of (520.000 - 240.000) = 28.000.
    {"profit of the year",
     "I",
     "A00",
     50000000,
     {{"A", 3000000}, {"E", 1000000}},
     52000000,
     15600000,
     0,
     52000000,
     7800000,
     2800000},
    // -80.000 + 5.000: a loss of 75.000; no cap, no tax.
    {"loss of the year", "I", "A00", -8000000, {{"A", 500000}}, -7500000, 0, 0, -7500000, 0, 0},
    // 30 % of 100.000 = 30.000: 20.000 passes; 80.000 taxed 12.000 + 10 % of 20.000.
    {"compensation below 30 %",
     "I",
     "T01",
     10000000,
     {{"P", 2000000, "", "T01"}},
     10000000,
     3000000,
     0,
     8000000,
     1200000,
     200000},
    {"compensation at 30 %",
     "I",
     "T01",
     10000000,
     {{"P", 3000000, "", "T01"}},
     10000000,
     3000000,
     0,
     7000000,
     1050000,
     100000},
    // 15 % of 69.999,99 = 10.499,9985 and 10 % of 9.999,99 = 999,999: both round up to the cent.
    {"compensation a cent above 30 %",
     "I",
     "T01",
     10000000,
     {{"P", 3000001, "", "T01"}},
     10000000,
     3000000,
     1,
     6999999,
     1050000,
     100000},
    // 30 % of 100,05 is 30,015: the cap is 30,01, since 30,02 already passes it.
    {"cap cut to the cent", "C", "T01", 10005, {{"P", 3002, "", "T01"}}, 10005, 3001, 1, 7003, 630, 0},
    // Rural losses (174) are offset outside the cap.
    {"rural compensation outside the cap",
     "I",
     "T01",
     10000000,
     {{"P", 5000000, "174", "T01"}},
     10000000,
     3000000,
     0,
     5000000,
     750000,
     0},
    // Any compensation on an adjusted loss is over the cap.
    {"compensation on a loss", "I", "T01", -100000, {{"P", 100, "", "T01"}}, -100000, 0, 100, -100100, 0, 0},
    // The IRPJ additional: 60.000 a quarter, 20.000 × 3.
    {"additional at the threshold", "I", "T02", 6000000, {}, 6000000, 1800000, 0, 6000000, 900000, 0},
    {"additional below the threshold", "I", "T02", 5999999, {}, 5999999, 1799999, 0, 5999999, 900000, 0},
    {"additional above the threshold", "I", "T02", 6000010, {}, 6000010, 1800003, 0, 6000010, 900002, 1},
    // 9 % of 123.456,78 = 11.111,1102.
    {"CSLL", "C", "A00", 12345678, {{"A", 0}}, 12345678, 3703703, 0, 12345678, 1111111, 0},
    // 15 % of 0,10 is 0,015: rounded half away from zero.
    {"IRPJ rounds half away from zero", "I", "T03", 10, {}, 10, 3, 0, 10, 2, 0},
    // Additions and exclusions of the other quarters and the other tax do not count.
    {"only the period's and tax's adjustments",
     "I",
     "T02",
     1000000,
     {{"A", 100000, "", "T02"}, {"A", 777, "", "T01"}, {"E", 999, "", "T03"}},
     1100000,
     330000,
     0,
     1100000,
     165000,
     0},
};

ProfitAdjustment adjustment(const char* tax, const Adj& a, double nr)
{
    const auto p = ProfitPeriod::of(kYear, QString::fromLatin1(a.period));
    return {nr,
            QString::fromLatin1(tax),
            p->to,
            QString::fromLatin1(a.code).isEmpty() ? QStringLiteral("9.99") : QString::fromLatin1(a.code),
            QString::fromLatin1(a.kind),
            a.amount,
            {}};
}

TEST(RealProfit, PeriodsComputedByHand)
{
    for (const Case& c : kCases) {
        ProfitYear y;
        y.company = "01";
        y.year = kYear;
        y.typed.append({QString::fromLatin1(c.period), QString::fromLatin1(c.tax), c.profit});
        double nr = 0;
        for (const Adj& a : c.adjustments) {
            y.adjustments.append(adjustment(c.tax, a, ++nr));
            // The same adjustment in the other tax must not count.
            y.adjustments.append(adjustment(c.tax[0] == 'I' ? "C" : "I", a, ++nr));
        }
        const Demonstration d =
            RealProfit::compute(y, *ProfitPeriod::of(kYear, QString::fromLatin1(c.period)), QString::fromLatin1(c.tax));
        EXPECT_EQ(d.profitSource, lucro::ProfitSource::Typed) << c.name;
        EXPECT_EQ(d.value("2"), c.profit) << c.name;
        EXPECT_EQ(d.value("171"), c.line171) << c.name;
        EXPECT_EQ(d.limit, c.limit) << c.name;
        EXPECT_EQ(d.excess, c.excess) << c.name;
        EXPECT_EQ(d.value("175"), c.line175) << c.name;
        EXPECT_EQ(d.realProfit, c.line175) << c.name;
        EXPECT_EQ(d.loss(), c.line175 < 0 ? -c.line175 : 0) << c.name;
        EXPECT_EQ(d.normalTax, c.normalTax) << c.name;
        EXPECT_EQ(d.additionalTax, c.additionalTax) << c.name;
        EXPECT_EQ(d.value("93") - d.value("168") + d.value("2"), d.value("169")) << c.name;
    }
}

// A quarter of losses followed by a quarter of profit that offsets 30 % of its own.
TEST(RealProfit, AQuarterOfLossesThenAQuarterOfProfit)
{
    ProfitYear y;
    y.company = "01";
    y.year = kYear;
    y.typed = {{"T01", "I", -4000000}, {"T02", "I", 9000000}, {"T01", "C", -4000000}, {"T02", "C", 9000000}};
    for (const char* tax : {"I", "C"}) {
        y.adjustments.append(adjustment(tax, {"P", 2700000, "", "T02"}, y.adjustments.size() + 1));
    }
    const auto t1 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T01"), "I");
    EXPECT_EQ(t1.realProfit, -4000000);
    EXPECT_EQ(t1.loss(), 4000000);
    EXPECT_EQ(t1.totalTax(), 0);
    const auto t2 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T02"), "I");
    EXPECT_EQ(t2.limit, 2700000);
    EXPECT_EQ(t2.excess, 0);
    EXPECT_EQ(t2.realProfit, 6300000);
    EXPECT_EQ(t2.normalTax, 945000);    // 15 % of 63.000
    EXPECT_EQ(t2.additionalTax, 30000); // 10 % of 3.000
    const auto c2 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T02"), "C");
    EXPECT_EQ(c2.realProfit, 6300000);
    EXPECT_EQ(c2.normalTax, 567000); // 9 % of 63.000
    EXPECT_EQ(c2.additionalTax, 0);
}

// The ECD's result balances of the period give line 2; a typed figure only where they are missing.
TEST(RealProfit, TheEcdComesBeforeTheTypedProfit)
{
    ProfitYear y;
    y.company = "01";
    y.year = kYear;
    y.hasEcd = true;
    y.results = {{QDate(kYear, 3, 31), 1500000}, {QDate(kYear, 3, 31), -250000}, {QDate(kYear, 6, 30), 100}};
    y.typed = {{"T01", "I", 99}, {"T03", "I", 4200}};
    const auto t1 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T01"), "I");
    EXPECT_EQ(t1.profitSource, lucro::ProfitSource::Ecd);
    EXPECT_EQ(t1.value("2"), 1250000);
    // The closings of March and June do not close the year.
    const auto year = RealProfit::compute(y, *ProfitPeriod::of(kYear, "A00"), "I");
    EXPECT_EQ(year.profitSource, lucro::ProfitSource::Missing);
    EXPECT_EQ(RealProfit::compute(y, *ProfitPeriod::of(kYear, "T02"), "I").value("2"), 100);
    const auto t3 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T03"), "I");
    EXPECT_EQ(t3.profitSource, lucro::ProfitSource::Typed);
    EXPECT_EQ(t3.value("2"), 4200);
    const auto t4 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T04"), "I");
    EXPECT_EQ(t4.profitSource, lucro::ProfitSource::Missing);
    EXPECT_EQ(t4.value("2"), 0);
}

// A yearly closing gives the year, not its last quarter; quarterly closings give every period.
TEST(RealProfit, TheEcdGivesOnlyThePeriodsItsClosingsSpan)
{
    ProfitYear y;
    y.company = "01";
    y.year = kYear;
    y.hasEcd = true;
    y.results = {{QDate(kYear, 12, 31), 500000}};
    y.typed = {{"T04", "I", 100}};
    EXPECT_EQ(RealProfit::compute(y, *ProfitPeriod::of(kYear, "A00"), "I").profitSource, lucro::ProfitSource::Ecd);
    const auto q4 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T04"), "I");
    EXPECT_EQ(q4.profitSource, lucro::ProfitSource::Typed);
    EXPECT_EQ(q4.value("2"), 100);
    // A book that starts in October closes the fourth quarter with that same date.
    y.resultsFrom = QDate(kYear, 10, 1);
    EXPECT_EQ(RealProfit::compute(y, *ProfitPeriod::of(kYear, "T04"), "I").profitSource, lucro::ProfitSource::Ecd);
    EXPECT_EQ(RealProfit::compute(y, *ProfitPeriod::of(kYear, "A00"), "I").profitSource, lucro::ProfitSource::Missing);
}

// A computed line of the table (kind L) with a formula is evaluated; one that cannot be read
// keeps the fixed rule and says why.
TEST(RealProfit, TheTablesFormulasComputeTheirLines)
{
    ProfitYear y;
    y.company = "01";
    y.year = kYear;
    y.typed = {{"A00", "I", 1000000}};
    y.adjustments.append(adjustment("I", {"A", 50000, "93.01"}, 1));
    y.table = {{"I", "93.01", "Outras adições", "A", ""},
               {"I", "169", "Lucro antes (do quadro)", "L", "R2 + R93 - R168 + R93.01"},
               {"I", "175", "Lucro real", "L", "R171 - R173 - R174 - "}};
    const auto d = RealProfit::compute(y, *ProfitPeriod::of(kYear, "A00"), "I");
    EXPECT_EQ(d.line("169")->description, "Lucro antes (do quadro)");
    EXPECT_EQ(d.value("169"), 1100000); // 10.000 + 500 - 0 + 500
    EXPECT_EQ(d.value("171"), 1100000); // the fixed rule follows the formula's line
    EXPECT_EQ(d.value("175"), 1100000);
    EXPECT_TRUE(d.line("175")->error.contains("«R171 - R173 - R174 - »")) << d.line("175")->error.toStdString();
    EXPECT_TRUE(d.line("169")->error.isEmpty());
}

// The loss recorded in the Part B register is the period's PF movements of the tax.
TEST(RealProfit, LossRecordedInPartB)
{
    ProfitYear y;
    y.company = "01";
    y.year = kYear;
    y.hasPartB = true;
    y.typed = {{"T01", "I", -100000000}};
    y.partBEntries = {{QDate(kYear, 3, 31), "PF1", "I", 200000, "PF"},
                      {QDate(kYear, 3, 31), "PF1", "C", 300000, "BC"},
                      {QDate(kYear, 5, 1), "PF1", "I", 1, "PF"}};
    const auto t1 = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T01"), "I");
    EXPECT_EQ(t1.lossRecorded, 200000);
    EXPECT_TRUE(t1.partBRegister);
}

TEST(RealProfit, TravelsAsAVariant)
{
    ProfitYear y;
    y.company = "01";
    y.year = kYear;
    y.typed = {{"T04", "C", 12345678}};
    y.adjustments.append(adjustment("C", {"P", 100, "", "T04"}, 1));
    const auto d = RealProfit::compute(y, *ProfitPeriod::of(kYear, "T04"), "C");
    const auto back = Demonstration::fromVariant(d.toVariant());
    EXPECT_EQ(back.period.id, "T04");
    EXPECT_EQ(back.period.to, QDate(kYear, 12, 31));
    EXPECT_EQ(back.lines.size(), d.lines.size());
    EXPECT_EQ(back.value("175"), d.value("175"));
    EXPECT_EQ(back.line("173")->sumsKind, "P");
    EXPECT_EQ(back.line("173")->exceptCodes, QStringList{"174"});
    EXPECT_EQ(back.normalTax, d.normalTax);
    EXPECT_EQ(back.limit, d.limit);
    EXPECT_EQ(back.profitSource, lucro::ProfitSource::Typed);
}

} // namespace

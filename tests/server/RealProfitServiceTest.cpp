// The real profit through the server's methods, on each database driver.
#include "StoreFixture.h"

#include "DemoData.h"
#include "RealProfit.h"
#include "RpcError.h"
#include "Schema.h"
#include "Values.h"

#include <QDate>

using lucro::Cents;
using lucro::Demonstration;
using server::values::daysOf;

namespace {

constexpr int kYear = 2026; // the demo's ledger, and so its figures, depend on the year

class RealProfitService : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        server::Schema::dropAll(*db);
        server::Schema::upgrade(*db);
        server::DemoData::fill(*db, kYear);
    }

    Demonstration demo(const QString& period, const QString& tax, const QString& company = QStringLiteral("01"))
    {
        return Demonstration::fromVariant(service->getDemonstracao(company, kYear, period, tax));
    }
};

// The demo company's figures by hand (cents). Its books close once a year: line 2 of the year is
// the ECD's result (1.495.292,93), each quarter's the ledger's result typed (403.136,26,
// 244.844,65, 360.830,35, 486.481,67). Adjustments: T01 A 16.208,98 + 17.500,00; T02 A
// 41.363,69 + 14.569,60, E 4.200,00; T03 E 8.750,00; T04 A 1.234,56, P 12.000,00 (IRPJ) or
// 9.000,00 (CSLL). The cap is 30 % of line 171 cut to the cent.
struct DemoCase {
    const char* period;
    const char* tax;
    lucro::ProfitSource source;
    Cents line2, line93, line168, line171, limit, line173, line175, normal, additional;
};

constexpr auto kEcd = lucro::ProfitSource::Ecd;
constexpr auto kTyped = lucro::ProfitSource::Typed;

const DemoCase kDemo[] = {
    // 436.845,24 × 15 % = 65.526,786; (436.845,24 - 60.000) × 10 % = 37.684,524.
    {"T01", "I", kTyped, 40313626, 3370898, 0, 43684524, 13105357, 0, 43684524, 6552679, 3768452},
    // 296.577,94 × 15 % = 44.486,691; 236.577,94 × 10 % = 23.657,794.
    {"T02", "I", kTyped, 24484465, 5593329, 420000, 29657794, 8897338, 0, 29657794, 4448669, 2365779},
    // 352.080,35 × 15 % = 52.812,0525; 292.080,35 × 10 % = 29.208,035.
    {"T03", "I", kTyped, 36083035, 0, 875000, 35208035, 10562410, 0, 35208035, 5281205, 2920804},
    // 487.716,23 - 12.000 = 475.716,23; × 15 % = 71.357,4345; 415.716,23 × 10 % = 41.571,623.
    {"T04", "I", kTyped, 48648167, 123456, 0, 48771623, 14631486, 1200000, 47571623, 7135743, 4157162},
    // 1.573.219,76 - 12.000 = 1.561.219,76; × 15 % = 234.182,964; 1.321.219,76 × 10 % = 132.121,976.
    {"A00", "I", kEcd, 149529293, 9087683, 1295000, 157321976, 47196592, 1200000, 156121976, 23418296, 13212198},
    // CSLL 9 %: 39.316,0716; 26.692,0146; 31.687,2315; 478.716,23 → 43.084,4607; 1.564.219,76 → 140.779,7784.
    {"T01", "C", kTyped, 40313626, 3370898, 0, 43684524, 13105357, 0, 43684524, 3931607, 0},
    {"T02", "C", kTyped, 24484465, 5593329, 420000, 29657794, 8897338, 0, 29657794, 2669201, 0},
    {"T03", "C", kTyped, 36083035, 0, 875000, 35208035, 10562410, 0, 35208035, 3168723, 0},
    {"T04", "C", kTyped, 48648167, 123456, 0, 48771623, 14631486, 900000, 47871623, 4308446, 0},
    {"A00", "C", kEcd, 149529293, 9087683, 1295000, 157321976, 47196592, 900000, 156421976, 14077978, 0},
};

TEST_P(RealProfitService, TheDemoCompanysRealProfitAndTaxByHand)
{
    for (const DemoCase& c : kDemo) {
        const Demonstration d = demo(QString::fromLatin1(c.period), QString::fromLatin1(c.tax));
        const std::string at = std::string(c.period) + " " + c.tax;
        EXPECT_EQ(d.profitSource, c.source) << at;
        EXPECT_EQ(d.value("2"), c.line2) << at;
        EXPECT_EQ(d.value("93"), c.line93) << at;
        EXPECT_EQ(d.value("168"), c.line168) << at;
        EXPECT_EQ(d.value("171"), c.line171) << at;
        EXPECT_EQ(d.limit, c.limit) << at;
        EXPECT_EQ(d.value("173"), c.line173) << at;
        EXPECT_EQ(d.excess, 0) << at;
        EXPECT_EQ(d.value("175"), c.line175) << at;
        EXPECT_EQ(d.normalTax, c.normal) << at;
        EXPECT_EQ(d.additionalTax, c.additional) << at;
    }
}

TEST_P(RealProfitService, TypedProfitIsStoredReplacedAndRemoved)
{
    EXPECT_TRUE(service->setLucroContabil("02", kYear, "T03", "C", -1234.567));
    auto d = demo("T03", "C", "02");
    EXPECT_EQ(d.profitSource, lucro::ProfitSource::Typed);
    EXPECT_EQ(d.value("2"), -123457); // cut to the cent as stored
    EXPECT_TRUE(service->setLucroContabil("02", kYear, "T03", "C", 10.0));
    EXPECT_EQ(demo("T03", "C", "02").value("2"), 1000);
    EXPECT_EQ(demo("T03", "I", "02").profitSource, lucro::ProfitSource::Missing);
    EXPECT_TRUE(service->ExcluiLucroContabil("02", kYear, "T03", "C"));
    EXPECT_EQ(demo("T03", "C", "02").profitSource, lucro::ProfitSource::Missing);

    struct Bad {
        const char* company;
        double year;
        const char* period;
        const char* tax;
        double value;
        const char* text;
    };
    const Bad bad[] = {
        {"99", kYear, "A00", "I", 1.0, "Empresa 99 não cadastrada."},
        {"01", 2026.5, "A00", "I", 1.0, "Ano inválido"},
        {"01", kYear, "T05", "I", 1.0, "Período de apuração inválido: T05"},
        {"01", kYear, "A00", "X", 1.0, "Tributo inválido"},
        {"01", kYear, "A00", "I", 1e13, "Lucro contábil inválido"},
    };
    for (const Bad& b : bad) {
        try {
            service->setLucroContabil(b.company, b.year, b.period, b.tax, b.value);
            ADD_FAILURE() << b.text;
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::ServerRefusal);
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(b.text))) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(demo("T01", "I").value("2"), 40313626); // nothing of the refused calls was written
}

// The figures of the limit for a compensation as it would be saved, the saved one left out.
TEST_P(RealProfitService, LimitFiguresOfACompensation)
{
    const double start = daysOf(QDate(kYear, 10, 1));
    const double end = daysOf(QDate(kYear, 12, 31));
    const double date = daysOf(QDate(kYear, 12, 31));
    // T04: 30 % of 487.716,23 is 146.314,869, cut to 146.314,86; 12.000,00 is already used.
    QVariantList r = service->getLimiteCompensacao("01", start, end, "I", 0, date, "5.01", 134314.87, "");
    ASSERT_EQ(r.size(), 10);
    EXPECT_EQ(r.at(0).toString(), "T04");
    EXPECT_DOUBLE_EQ(r.at(1).toDouble(), 487716.23);
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 146314.86);
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 12000.00);
    EXPECT_DOUBLE_EQ(r.at(4).toDouble(), 134314.86);
    EXPECT_TRUE(r.at(5).toBool());
    r = service->getLimiteCompensacao("01", start, end, "I", 0, date, "5.01", 134314.86, "");
    EXPECT_FALSE(r.at(5).toBool());
    EXPECT_TRUE(r.at(7).isNull()); // the demo's account is not in a Part B register
    // The stored compensation changed to a larger amount counts once.
    const double stored = db->scalar("SELECT NRSEQLALURA FROM LANCPARTEA WHERE CDEMPRESA = '01' AND IDTRIBUTO = 'I' "
                                     "AND IDTIPOLANC = 'P'")
                              .toDouble();
    r = service->getLimiteCompensacao("01", start, end, "I", stored, date, "5.01", 146314.86, "");
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 0);
    EXPECT_FALSE(r.at(5).toBool());
    // A year loaded: the year's limit.
    r = service->getLimiteCompensacao("01", daysOf(QDate(kYear, 1, 1)), end, "I", stored, date, "5.01", 471965.93, "");
    EXPECT_EQ(r.at(0).toString(), "A00");
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 471965.92);
    EXPECT_TRUE(r.at(5).toBool());
}

INSTANTIATE_TEST_SUITE_P(Drivers, RealProfitService, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

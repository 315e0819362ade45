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

// The demo company's figures by hand (cents). Adjustments: T01 A 16.208,98 + 17.500,00; T02 A
// 41.363,69 + 14.569,60, E 4.200,00; T03 E 8.750,00; T04 A 1.234,56, P 12.000,00 (IRPJ) or
// 9.000,00 (CSLL). Typed profits 150.000,00 / 98.500,00 / 120.250,40 / 210.000,00, year 578.750,40.
struct DemoCase {
    const char* period;
    const char* tax;
    Cents line2, line93, line168, line171, limit, line173, line175, normal, additional;
};

const DemoCase kDemo[] = {
    // 183.708,98 × 15 % = 27.556,347; (183.708,98 - 60.000) × 10 % = 12.370,898.
    {"T01", "I", 15000000, 3370898, 0, 18370898, 5511269, 0, 18370898, 2755635, 1237090},
    // 150.233,29 × 15 % = 22.534,9935; 90.233,29 × 10 % = 9.023,329.
    {"T02", "I", 9850000, 5593329, 420000, 15023329, 4506998, 0, 15023329, 2253499, 902333},
    // 111.500,40 × 15 % = 16.725,06; 51.500,40 × 10 % = 5.150,04.
    {"T03", "I", 12025040, 0, 875000, 11150040, 3345012, 0, 11150040, 1672506, 515004},
    // 211.234,56 - 12.000 = 199.234,56; × 15 % = 29.885,184; 139.234,56 × 10 % = 13.923,456.
    {"T04", "I", 21000000, 123456, 0, 21123456, 6337036, 1200000, 19923456, 2988518, 1392346},
    // 656.677,23 - 12.000 = 644.677,23; × 15 % = 96.701,5845; 404.677,23 × 10 % = 40.467,723.
    {"A00", "I", 57875040, 9087683, 1295000, 65667723, 19700316, 1200000, 64467723, 9670158, 4046772},
    // CSLL 9 %: 16.533,8082; 13.520,9961; 10.035,036; 18.201,1104; 58.290,9507.
    {"T01", "C", 15000000, 3370898, 0, 18370898, 5511269, 0, 18370898, 1653381, 0},
    {"T02", "C", 9850000, 5593329, 420000, 15023329, 4506998, 0, 15023329, 1352100, 0},
    {"T03", "C", 12025040, 0, 875000, 11150040, 3345012, 0, 11150040, 1003504, 0},
    {"T04", "C", 21000000, 123456, 0, 21123456, 6337036, 900000, 20223456, 1820111, 0},
    {"A00", "C", 57875040, 9087683, 1295000, 65667723, 19700316, 900000, 64767723, 5829095, 0},
};

TEST_P(RealProfitService, TheDemoCompanysRealProfitAndTaxByHand)
{
    for (const DemoCase& c : kDemo) {
        const Demonstration d = demo(QString::fromLatin1(c.period), QString::fromLatin1(c.tax));
        const std::string at = std::string(c.period) + " " + c.tax;
        EXPECT_EQ(d.profitSource, lucro::ProfitSource::Typed) << at;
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
    EXPECT_EQ(demo("A00", "I").value("2"), 57875040); // nothing of the refused calls was written
}

// The figures of the limit for a compensation as it would be saved, the saved one left out.
TEST_P(RealProfitService, LimitFiguresOfACompensation)
{
    const double start = daysOf(QDate(kYear, 10, 1));
    const double end = daysOf(QDate(kYear, 12, 31));
    const double date = daysOf(QDate(kYear, 12, 31));
    // T04: 30 % of 211.234,56 is 63.370,36; 12.000,00 is already used by adjustment 3.
    QVariantList r = service->getLimiteCompensacao("01", start, end, "I", 0, date, "5.01", 51370.37, "");
    ASSERT_EQ(r.size(), 10);
    EXPECT_EQ(r.at(0).toString(), "T04");
    EXPECT_DOUBLE_EQ(r.at(1).toDouble(), 211234.56);
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 63370.36);
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 12000.00);
    EXPECT_DOUBLE_EQ(r.at(4).toDouble(), 51370.36);
    EXPECT_TRUE(r.at(5).toBool());
    r = service->getLimiteCompensacao("01", start, end, "I", 0, date, "5.01", 51370.36, "");
    EXPECT_FALSE(r.at(5).toBool());
    EXPECT_TRUE(r.at(7).isNull()); // the demo's account is not in a Part B register
    // The stored compensation changed to a larger amount counts once.
    const double stored = db->scalar("SELECT NRSEQLALURA FROM LANCPARTEA WHERE CDEMPRESA = '01' AND IDTRIBUTO = 'I' "
                                     "AND IDTIPOLANC = 'P'")
                              .toDouble();
    r = service->getLimiteCompensacao("01", start, end, "I", stored, date, "5.01", 63370.36, "");
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 0);
    EXPECT_FALSE(r.at(5).toBool());
    // A year loaded: the year's limit.
    r = service->getLimiteCompensacao("01", daysOf(QDate(kYear, 1, 1)), end, "I", stored, date, "5.01", 197003.17, "");
    EXPECT_EQ(r.at(0).toString(), "A00");
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 197003.16);
    EXPECT_TRUE(r.at(5).toBool());
}

INSTANTIATE_TEST_SUITE_P(Drivers, RealProfitService, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

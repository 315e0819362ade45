// Part B's own register on each database driver: the balance control against figures worked
// out by hand, the copy to the next year, and what the register refuses.
#include "InvariantChecker.h"
#include "Layouts.h"
#include "RpcError.h"
#include "StoreFixture.h"
#include "Values.h"

#include <QDate>
#include <functional>

using classlib::TDataPacket;
using server::values::daysOf;

namespace {

// Drives the Part B register through the service and reads the results back as short texts such as
// "1000.00 D". The fixture's helpers register an account with its opening, store Part A
// adjustments and Part B movements in a given year, and fetch the balance control, from which
// figuresOf picks one account's row in one period. An account must be registered before a movement
// can name it, on either side of a transfer. The last test writes rows by plain SQL instead, to
// see the checker name them.
const QString kCompany = QStringLiteral("01");
const QString kAccount = QStringLiteral("4.1.1.01.0009");
const QString kOther = QStringLiteral("4.1.1.01.0010");

struct PartAMove {
    // A adds on the D side; E and P count on the C side. The amount itself is positive and the
    // kind decides the direction.
    const char* kind; // A, E, P
    double amount;
    int month;
};

struct PartBMove {
    // DB and PF move the balance towards D, CR towards C.
    const char* indicator;
    double amount;
    int month;
    bool toOther = false; // a transfer with kOther as counterpart
};

// One control row as the packet shows it: "amount side" per column.
struct Figures {
    QString opening, partA, partB, closing;
};

// Amounts are rounded to two decimals and compared as text, so tiny differences between doubles do
// not matter and a failure shows the amount together with its side.
Figures figuresOf(const TDataPacket& p, const QString& period, const QString& account)
{
    const auto col = [&](const char* name) { return p.fieldIndex(QString::fromLatin1(name)); };
    for (const auto& row : p.rows()) {
        if (row.at(col("PERAPUR")).toString() == period && row.at(col("CDCONTCTBLB")).toString() == account) {
            const auto pair = [&](const char* value, const char* side) {
                return QStringLiteral("%1 %2")
                    .arg(row.at(col(value)).toDouble(), 0, 'f', 2)
                    .arg(row.at(col(side)).toString());
            };
            return {pair("VRSALDOINI", "IDDCSALDOINI"), pair("VRPARTEA", "IDDCPARTEA"), pair("VRPARTEB", "IDDCPARTEB"),
                    pair("VRSALDOFIM", "IDDCSALDOFIM")};
        }
    }
    // A missing row gives a text no expected opening holds, so the comparison fails with a
    // readable reason.
    return {QStringLiteral("(sem linha)"), {}, {}, {}};
}

class PartBRegister : public StoreFixture {
protected:
    void account(int year, const QString& code, double opening, const char* side)
    {
        // The account is dated the last day of the year before, ahead of any movement in the year,
        // while the opening belongs to the year itself. Calling it again with another year gives
        // the same account an opening there.
        service->setContaParteB(kCompany, QStringLiteral("I"), code, QStringLiteral("Conta de teste"),
                                daysOf(QDate(year - 1, 12, 31)), QString(), std::nullopt, QString(), year, opening,
                                QString::fromLatin1(side));
    }
    void partA(int year, const PartAMove& m)
    {
        // Relationship 1 ties the adjustment straight to kAccount, so it needs no account lines.
        // The counter gives each adjustment of a test its own key.
        classlib::TRow row =
            adjustmentRow(m_nextAdjustment++, QStringLiteral("1"), m.amount, kAccount, QString::fromLatin1(m.kind));
        // The row's date is replaced by the 15th of the wanted month, which decides the period the
        // amount falls in.
        row[1] = daysOf(QDate(year, m.month, 15));
        service->setLancamento(insertDelta(server::layouts::lancParteA(), {row}));
    }
    double partB(int year, const PartBMove& m)
    {
        // Number 0 asks for a new movement; the number returned is what a later change or removal
        // needs.
        return service->setLancParteB(kCompany, 0, daysOf(QDate(year, m.month, 10)), QStringLiteral("I"), kAccount,
                                      m.amount, QString::fromLatin1(m.indicator), m.toOther ? kOther : QString(),
                                      QStringLiteral("Lançamento de teste"), QStringLiteral("N"));
    }
    // "A" gives one row for the year, period A00; "T" gives the quarters T01 to T04.
    TDataPacket control(int year, const char* periods = "A")
    {
        return service->getControleParteB(kCompany, year, QStringLiteral("I"), QString::fromLatin1(periods));
    }

    double m_nextAdjustment = 9001;
};

} // namespace

// Opening D/C x Part A additions, exclusions, compensations x M410 CR/DB/PF -> closing and its
// side, worked out by hand. Each case has a year of its own, with nothing else in it.
TEST_P(PartBRegister, TheBalanceControlAddsOpeningPartAAndPartBBySide)
{
    // Reading D as plus and C as minus, each closing is opening + Part A + Part B. In the last
    // case Part A is 100.10 - 50.05 - 1000 = -949.95 and Part B is 10 - 20.50 + 0.45 = -10.05, so
    // 2500.55 D closes at 1540.55 D.
    struct Case {
        const char* name;
        double opening;
        const char* side;
        QVector<PartAMove> partA;
        QVector<PartBMove> partB;
        // A column that comes to zero takes the side of the account's opening: "0.00 D" for a D
        // account, "0.00 C" for a C account.
        Figures expected;
        // Left empty when no transfer takes place; the loop tests its opening to decide whether
        // kOther is registered and checked.
        Figures other{}; // kOther's row, when the case moves it
    } cases[] = {
        {"D opening and an addition", 1000, "D", {{"A", 500, 3}}, {}, {"1000.00 D", "500.00 D", "0.00 D", "1500.00 D"}},
        {"an exclusion larger than the D balance turns it C",
         1000,
         "D",
         {{"E", 1500, 6}},
         {},
         {"1000.00 D", "1500.00 C", "0.00 D", "500.00 C"}},
        {"C opening grows by an exclusion",
         800,
         "C",
         {{"E", 200, 6}},
         {},
         {"800.00 C", "200.00 C", "0.00 C", "1000.00 C"}},
        {"a tax loss: compensation used, loss of the period added",
         12000,
         "D",
         {{"P", 3000, 12}},
         {{"PF", 2000, 12}},
         {"12000.00 D", "3000.00 C", "2000.00 D", "11000.00 D"}},
        {"C opening with M410 debit and credit",
         500,
         "C",
         {},
         {{"DB", 200, 4}, {"CR", 50, 5}},
         {"500.00 C", "0.00 C", "150.00 D", "350.00 C"}},
        {"a transfer credits the account and debits the counterpart",
         1000,
         "D",
         {{"A", 100, 2}},
         {{"CR", 400, 8, true}},
         {"1000.00 D", "100.00 D", "400.00 C", "700.00 D"},
         {"0.00 D", "0.00 D", "400.00 D", "400.00 D"}},
        {"a balance used up keeps the account's side",
         300,
         "C",
         {{"A", 300, 9}},
         {},
         {"300.00 C", "300.00 D", "0.00 C", "0.00 C"}},
        {"every kind at once",
         2500.55,
         "D",
         {{"A", 100.10, 1}, {"E", 50.05, 2}, {"P", 1000, 3}},
         {{"DB", 10, 4}, {"CR", 20.5, 5}, {"PF", 0.45, 6}},
         {"2500.55 D", "949.95 C", "10.05 C", "1540.55 D"}},
    };
    int year = 2010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised before use, so the eight cases take 2011 to 2018.
        ++year;
        account(year, kAccount, c.opening, c.side);
        // The counterpart has to be registered before the transfer is stored, or the movement
        // would be refused.
        if (!c.other.opening.isEmpty()) {
            account(year, kOther, 0, "D");
        }
        for (const PartAMove& m : c.partA) {
            partA(year, m);
        }
        for (const PartBMove& m : c.partB) {
            partB(year, m);
        }
        const Figures got = figuresOf(control(year), QStringLiteral("A00"), kAccount);
        EXPECT_EQ(got.opening, c.expected.opening);
        EXPECT_EQ(got.partA, c.expected.partA);
        EXPECT_EQ(got.partB, c.expected.partB);
        EXPECT_EQ(got.closing, c.expected.closing);
        if (!c.other.opening.isEmpty()) {
            // No movement was stored for kOther itself: its 400.00 D comes from the other side of
            // the single CR of 400 on kAccount.
            const Figures other = figuresOf(control(year), QStringLiteral("A00"), kOther);
            EXPECT_EQ(other.partB, c.other.partB);
            EXPECT_EQ(other.closing, c.other.closing);
        }
    }
}

// Quarter by quarter each period opens with the previous closing.
TEST_P(PartBRegister, QuartersCarryTheClosingForward)
{
    const int year = 2020;
    account(year, kAccount, 12000, "D");
    // February falls in the first quarter: 12000 D + 2000 = 14000 D, which the two quarters
    // without movements pass on unchanged.
    partB(year, {"PF", 2000, 2});
    partA(year, {"P", 3000, 11});
    partA(year, {"E", 20000, 12});
    const TDataPacket p = control(year, "T");
    const auto row = [&](const char* period) { return figuresOf(p, QString::fromLatin1(period), kAccount); };
    EXPECT_EQ(row("T01").closing, QStringLiteral("14000.00 D"));
    EXPECT_EQ(row("T02").opening, QStringLiteral("14000.00 D"));
    EXPECT_EQ(row("T03").closing, QStringLiteral("14000.00 D"));
    EXPECT_EQ(row("T04").opening, QStringLiteral("14000.00 D"));
    // 3000 and 20000 both count as C, so the last quarter turns 14000 D into 9000 C.
    EXPECT_EQ(row("T04").partA, QStringLiteral("23000.00 C"));
    EXPECT_EQ(row("T04").closing, QStringLiteral("9000.00 C"));
    // The yearly view must agree with the last quarter: 12000 + 2000 - 23000 = -9000.
    EXPECT_EQ(figuresOf(control(year), QStringLiteral("A00"), kAccount).closing, QStringLiteral("9000.00 C"));
}

// The closing becomes next year's opening; a second copy asks first (answers minus the count
// and writes nothing) and replaces only when told to.
TEST_P(PartBRegister, CopyingTheBalancesOpensTheNextYear)
{
    const int year = 2022;
    account(year, kAccount, 1000, "D");
    account(year, kOther, 250, "C");
    partA(year, {"E", 1600, 6});
    // Every registered account of the tax gets its opening (the demo's with 0).
    const double registered =
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTAPARTEB WHERE CDEMPRESA = ? AND IDTRIBUTO = 'I'"),
                   {kCompany})
            .toDouble();
    // "N" means do not replace. There are no openings in the new year yet, so the copy is made and
    // the answer is the positive count.
    EXPECT_EQ(service->CopiaSaldosParteB(kCompany, year, QStringLiteral("I"), QStringLiteral("N")), registered);
    // 1000 D less the exclusion of 1600 leaves 600 on the C side; kOther has no movements and
    // keeps its 250 C.
    EXPECT_EQ(figuresOf(control(year + 1), QStringLiteral("A00"), kAccount).opening, QStringLiteral("600.00 C"));
    EXPECT_EQ(figuresOf(control(year + 1), QStringLiteral("A00"), kOther).opening, QStringLiteral("250.00 C"));

    account(year + 1, kOther, 999, "D"); // typed by hand in the new year
    // A late movement brings the old year's closing from 600 C to 500 C, so a copy that wrote
    // anything would show in the next year.
    partB(year, {"DB", 100, 7});
    EXPECT_EQ(service->CopiaSaldosParteB(kCompany, year, QStringLiteral("I"), QStringLiteral("N")), -registered);
    EXPECT_EQ(figuresOf(control(year + 1), QStringLiteral("A00"), kAccount).opening, QStringLiteral("600.00 C"));
    // Still the figure typed by hand, which shows that the refused copy left this account alone
    // too.
    EXPECT_EQ(figuresOf(control(year + 1), QStringLiteral("A00"), kOther).opening, QStringLiteral("999.00 D"));
    // "S" replaces every opening, so the late movement comes through as 500 C and the 999 D typed
    // by hand gives way to 250 C.
    EXPECT_EQ(service->CopiaSaldosParteB(kCompany, year, QStringLiteral("I"), QStringLiteral("S")), registered);
    EXPECT_EQ(figuresOf(control(year + 1), QStringLiteral("A00"), kAccount).opening, QStringLiteral("500.00 C"));
    EXPECT_EQ(figuresOf(control(year + 1), QStringLiteral("A00"), kOther).opening, QStringLiteral("250.00 C"));
}

TEST_P(PartBRegister, WhatTheRegisterRefusesLeavesNothingWritten)
{
    const int year = 2024;
    account(year, kAccount, 10, "D");
    // Turns a call into its error text, or "(aceito)" when it goes through. Only RpcError is
    // caught; any other exception fails the test.
    const auto refusal = [&](const std::function<void()>& call) -> QString {
        try {
            call();
        } catch (const rpc::RpcError& e) {
            return e.Message();
        }
        return QStringLiteral("(aceito)");
    };
    const double when = daysOf(QDate(year, 3, 1));
    const auto movement = [&](const QString& account, double amount, const char* indicator, const QString& other,
                              const QString& history, const QString& tax = QStringLiteral("I")) {
        return refusal([&] {
            service->setLancParteB(kCompany, 0, when, tax, account, amount, QString::fromLatin1(indicator), other,
                                   history, QStringLiteral("N"));
        });
    };
    const QString h = QStringLiteral("Histórico");
    // kOther stays unregistered until the last accountCall below, so the checks that rely on its
    // absence must come before that.
    EXPECT_EQ(movement(kOther, 10, "DB", {}, h), QStringLiteral("A conta 4.1.1.01.0010 não está cadastrada na Parte "
                                                                "B do IRPJ."));
    // Registration is per tax: the account exists for I, but the same code under C is unknown.
    EXPECT_EQ(movement(kAccount, 10, "DB", {}, h, QStringLiteral("C")),
              QStringLiteral("A conta 4.1.1.01.0009 não está cadastrada na Parte B da CSLL."));
    EXPECT_EQ(movement(kAccount, 0, "DB", {}, h), QStringLiteral("O valor do lançamento deve ser maior que zero."));
    EXPECT_EQ(movement(kAccount, -5, "DB", {}, h), QStringLiteral("O valor do lançamento deve ser maior que zero."));
    EXPECT_TRUE(movement(kAccount, 1e13, "DB", {}, h).contains(QStringLiteral("passa do limite")));
    EXPECT_EQ(movement(kAccount, 10, "XX", {}, h), QStringLiteral("O indicador deve ser CR, DB, PF ou BC."));
    // BC is among the valid indicators, yet it is refused for this account with a message of its
    // own.
    EXPECT_TRUE(movement(kAccount, 10, "BC", {}, h).startsWith(QStringLiteral("O indicador PF")));
    // A history made only of spaces counts as missing.
    EXPECT_EQ(movement(kAccount, 10, "DB", {}, QStringLiteral("  ")),
              QStringLiteral("Informe o histórico do lançamento."));
    EXPECT_EQ(movement(kAccount, 10, "CR", kAccount, h),
              QStringLiteral("A conta de contrapartida deve ser outra que a do lançamento."));
    EXPECT_EQ(movement(kAccount, 10, "CR", kOther, h),
              QStringLiteral("A conta de contrapartida 4.1.1.01.0010 não está cadastrada na Parte B do IRPJ."));
    // Registration is per company as well: the same code is unknown under company 02.
    EXPECT_EQ(refusal([&] {
                  service->setLancParteB(QStringLiteral("02"), 0, when, QStringLiteral("I"), kAccount, 10,
                                         QStringLiteral("DB"), {}, h, QStringLiteral("N"));
              }),
              QStringLiteral("A conta 4.1.1.01.0009 não está cadastrada na Parte B do IRPJ."));

    const auto accountCall = [&](const QString& code, double opening, const char* side, const QString& cnpj) {
        return refusal([&] {
            service->setContaParteB(kCompany, QStringLiteral("I"), code, QStringLiteral("Descrição"), when, QString(),
                                    std::nullopt, cnpj, year, opening, QString::fromLatin1(side));
        });
    };
    // The start of an existing code is not enough: 4.1.1 is refused with the same message as a
    // code that does not exist at all.
    EXPECT_EQ(accountCall(QStringLiteral("4.1.1"), 0, "D", {}),
              QStringLiteral("Conta Contábil não cadastrada: 4.1.1."));
    EXPECT_EQ(accountCall(QStringLiteral("9.9.9.99.9999"), 0, "D", {}),
              QStringLiteral("Conta Contábil não cadastrada: 9.9.9.99.9999."));
    EXPECT_TRUE(accountCall(kOther, -1, "D", {}).startsWith(QStringLiteral("O saldo inicial não pode ser negativo")));
    EXPECT_EQ(accountCall(kOther, 1, "X", {}), QStringLiteral("O indicador do saldo inicial deve ser D ou C."));
    // The same fourteen digits are accepted on the next line without the punctuation, so it is the
    // format that is refused here.
    EXPECT_TRUE(accountCall(kOther, 1, "D", QStringLiteral("12.345.678/0001-90")).startsWith(QStringLiteral("O CNPJ")));
    // This call succeeds and registers kOther, so from here on it is no longer an unknown account.
    EXPECT_EQ(accountCall(kOther, 1, "D", QStringLiteral("12345678000190")), QStringLiteral("(aceito)"));

    // An account with movements is not removed; without them it goes with its openings.
    const double nr = partB(year, {"DB", 5, 4});
    // The count of 1 in the message also proves the title: of all the calls above on this account,
    // only the accepted movement was stored.
    EXPECT_TRUE(refusal([&] {
                    service->ExcluiContaParteB(kCompany, QStringLiteral("I"), kAccount);
                }).startsWith(QStringLiteral("A conta 4.1.1.01.0009 tem 1 lançamento(s)")));
    // A movement of another company is not reached by its number.
    EXPECT_TRUE(refusal([&] {
                    service->setLancParteB(QStringLiteral("02"), nr, when, QStringLiteral("I"), kAccount, 10,
                                           QStringLiteral("DB"), {}, h, QStringLiteral("N"));
                }).contains(QStringLiteral("não está cadastrada")));
    // Removing with the wrong company raises no error and removes nothing, which the count after
    // it confirms.
    service->ExcluiLancParteB(QStringLiteral("02"), nr);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEB")).toInt(), 1);
    // The movement goes first, since the account is refused removal while it has one.
    service->ExcluiLancParteB(kCompany, nr);
    service->ExcluiContaParteB(kCompany, QStringLiteral("I"), kAccount);
    // No year in the condition: none of the account's openings may remain after the removal.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM SALDOINIPARTEB WHERE CDCONTCTBLB = ?"), {kAccount}).toInt(), 0);
}

// The parameter also serves as the test's suffix, so it must be made of characters gtest allows in
// a name. The suite's test defined after this line runs on both drivers too, as gtest pairs them
// when all are registered.
INSTANTIATE_TEST_SUITE_P(Drivers, PartBRegister, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// --check holds the register to what its methods accept: rows another writer stored are named.
TEST_P(PartBRegister, TheCheckerNamesRegisterRowsTheMethodsWouldRefuse)
{
    const int year = 2025;
    account(year, kAccount, 10, "D");
    partB(year, {"DB", 5, 4});
    // Rows written through the service must pass first, so that what is reported later comes from
    // the two statements below.
    EXPECT_EQ(server::InvariantChecker::check(*db), QStringList());
    // One row breaks several rules at once: amount 0, indicator XX, an empty history, and kOther,
    // which is not registered in this test, both as account and as counterpart.
    db->run(QStringLiteral("INSERT INTO LANCPARTEB (NRSEQLANCPARTEB, CDEMPRESA, DTLANCAMENT, CDCONTCTBLB, IDTRIBUTO, "
                           "VRLANCAMENT, IDINDICADOR, CDCONTCTBLBCTP, DSHISTORICO, IDREALIZACAO) "
                           "VALUES (900, '01', ?, ?, 'I', 0, 'XX', ?, '', 'N')"),
            {daysOf(QDate(year, 5, 1)), kOther, kOther});
    // The test gave this account one opening, for 2025, so one violation is expected from this
    // change.
    db->run(QStringLiteral("UPDATE SALDOINIPARTEB SET IDDCSALDOINI = 'X' WHERE CDCONTCTBLB = ?"), {kAccount});
    // The lists are compared whole, so the order counts: openings first, then the movement's own
    // violations, then the sequence. Amount, indicator and history share one message although all
    // three are wrong. The sequence stands at 1 because only one movement took its number from the
    // service.
    EXPECT_EQ(
        server::InvariantChecker::check(*db),
        QStringList({QStringLiteral("Saldo inicial da parte B (01, 4.1.1.01.0009, I, 2025) negativo ou sem o "
                                    "indicador D ou C."),
                     QStringLiteral("Lançamento 900 da parte B sem valor positivo, indicador CR/DB/PF/BC ou "
                                    "histórico."),
                     QStringLiteral("Lançamento 900 da parte B numa conta sem cadastro na parte B (4.1.1.01.0010, I)."),
                     QStringLiteral("Lançamento 900 da parte B com contrapartida sem cadastro na parte B "
                                    "(4.1.1.01.0010, I)."),
                     QStringLiteral("O maior NRSEQLANCPARTEB gravado (900) está acima da sequência (1).")}));
}

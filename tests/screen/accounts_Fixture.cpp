/*
 * Fills the server's database with four accounts, ten ledger items and one adjustment, then loads
 * the screen, so each test starts from known amounts. The rows go straight into the database
 * through exec, after the screen is created but before load() makes it read the adjustments. Tests
 * then call openAdjustment, add lines with newLine or lineWithEntry, and use count to check which
 * server methods ran.
 */
#include "accounts_Fixture.h"

const QString AccountsFixture::kContaA = QStringLiteral("9.9.9.99.0001");
const QString AccountsFixture::kContaB = QStringLiteral("9.9.9.99.0002");
const QString AccountsFixture::kContaC = QStringLiteral("9.9.9.99.0003");
const QString AccountsFixture::kSintetica = QStringLiteral("9.9.9.99.0009");

void AccountsFixture::exec(const QString& sql, const QVariantList& values)
{
    testsupport::query(server().databasePath(), sql, values, testsupport::Access::Write);
}

void AccountsFixture::SetUp()
{
    ScreenFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // inserts would run against a session that may not have started.
    if (HasFatalFailure()) {
        return;
    }
    exec(QStringLiteral("INSERT OR IGNORE INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES ('01', 'Empresa 01')"));
    const QString conta =
        QStringLiteral("INSERT OR REPLACE INTO CONTCTBL (CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, "
                       "IDTIPOCONT, IDCONTCCUS, IDTIPOCOME) VALUES ('01', ?, ?, '5', ?, 'N', 'N')");
    exec(conta, {kContaA, QStringLiteral("Conta A"), QStringLiteral("A")});
    exec(conta, {kContaB, QStringLiteral("Conta B"), QStringLiteral("A")});
    exec(conta, {kContaC, QStringLiteral("Conta C"), QStringLiteral("A")});
    exec(conta, {kSintetica, QStringLiteral("Sintética"), QStringLiteral("S")});
    // With CR positive and DB negative, account C nets -10 + 20 + 5 = 15 and account B -50 + 30 -
    // 40 = -60. Dates do not repeat within an account, so account and date together identify one
    // item.
    const struct {
        const char* nr;
        QString account;
        QDate date;
        double amount;
        const char* side;
    } items[] = {
        {"A1", kContaA, day(3, 10), 100, "DB"},    {"A2", kContaA, day(3, 11), 100, "CR"},
        {"A3", kContaA, day(3, 12), 10.005, "CR"}, {"A4", kContaA, day(3, 13), 110, "DB"},
        {"B1", kContaB, day(3, 10), 50, "DB"},     {"B2", kContaB, day(3, 11), 30, "CR"},
        {"B3", kContaB, day(3, 12), 40, "DB"},     {"C1", kContaC, day(4, 1), 10, "DB"},
        {"C2", kContaC, day(4, 2), 20, "CR"},      {"C3", kContaC, day(4, 3), 5, "CR"},
    };
    for (const auto& it : items) {
        exec(QStringLiteral("INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, "
                            "DSHISTLANC, VRLANCAMENT, ID) VALUES ('01', ?, '1', ?, ?, ?, ?, ?)"),
             {QString::fromLatin1(it.nr), classlib::dateToDays(it.date), it.account,
              QStringLiteral("Partida %1").arg(QLatin1String(it.nr)), it.amount, QString::fromLatin1(it.side)});
    }
    exec(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                        "IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                        "VALUES ('01', ?, '9.99', 'Ajuste de teste', 'A', '2', 'Contas', 0, NULL, 'I', ?)"),
         {classlib::dateToDays(day(2, 1)), kAjuste});
    load();
}

void AccountsFixture::openAdjustment(bool edit)
{
    steps().openAdjustment(kAjuste, edit);
    // Drops the calls made while opening, so calls() and count() cover only what the test does
    // next.
    markCalls();
}

void AccountsFixture::newLine(const QString& account)
{
    steps().newLine(account);
}

// The date selects the item: kContaC with day(4, 1) links C1.
void AccountsFixture::lineWithEntry(const QString& account, const QDate& date)
{
    newLine(account);
    steps().linkEntryByHand(date);
}

double AccountsFixture::adjustmentAmount() const
{
    return screen()->cdsLancParteAVRLANCAMENT->AsFloat();
}

int AccountsFixture::count(const QString& method) const
{
    // Matches the whole method name; a method that was not called gives 0.
    return int(calls().count(method));
}

// Each rule of the check on a small register of its own: a case where it fires and one where
// it does not, on both databases.
#include "BlockMExport.h"
#include "ConsistencyCheck.h"
#include "EcfFixture.h"
#include "LalurService.h"
#include "QtPrinters.h"
#include "RegisterRows.h"
#include "Values.h"

#include <QRegularExpression>
#include <QSettings>
#include <functional>

namespace {

using Adj = RegisterRows::Adj;

// One row of the table: build writes a register for one company, and fires says whether rule must
// turn up among the findings of its export. Findings of other rules are not compared, so a case
// may cause some without failing.
struct RuleCase {
    const char* name;
    // Goes into a regular expression anchored at the start of the finding's text and closed by a
    // colon, so it has to be the rule's full name.
    const char* rule;
    bool fires;
    // Called once, with rows bound to the company of this case, which keeps its register apart
    // from the others in the same database.
    std::function<void(RegisterRows&)> build;
};

// A line on account holding one linked item of amount on side (the ledger has it too).
double linkedLine(RegisterRows& r, double adj, const QString& account, double amount, const char* side,
                  const QString& number = QStringLiteral("100"))
{
    // The line is stored signed, a debit as negative and any other side as given: 100 on DB
    // becomes -100, 100 on CR stays 100.
    const double nr = r.line(adj, account, QLatin1String(side) == QLatin1String("DB") ? -amount : amount);
    // The posting and the link below carry the same number, item, account, amount and side, so
    // both name one entry. The case with two linked lines passes its own numbers, since both would
    // otherwise be posting 100, item 1.
    r.ledger(number, QStringLiteral("1"), account, amount, side);
    r.link(nr, number, QStringLiteral("1"), account, amount, side);
    return nr;
}

// Sets the fields the cases spell out. Tax, history and the rest keep the defaults of Adj, and a
// case that needs others changes the returned copy before writing it. Naming a Part B account here
// writes no movement; that takes withPartB or a call of movement.
Adj adj(const char* code, const char* kind, const char* relation, double amount = 100.0, const QString& partB = {})
{
    Adj a;
    a.code = code;
    a.kind = kind;
    a.relation = relation;
    a.amount = amount;
    a.partB = partB;
    return a;
}

// An adjustment with a Part B account and its movement.
double withPartB(RegisterRows& r, const Adj& a)
{
    // Adjustment and movement are written from the same Adj, so their amounts agree. A case that
    // needs them to differ makes the two calls itself and changes the amount in between.
    const double nr = r.adjustment(a);
    r.movement(nr, a);
    // The adjustment's number, so that linkedLine can hang account lines on the same adjustment,
    // as the relationship 3 case does.
    return nr;
}

// Just a code until a case calls partBAccount for it. Adjustments and movements can name it while
// the register holds no data for the account, which is what EXISTENCIA_M010 reports.
const QString kPartB = QStringLiteral("2.1.1.02.0003");
// The first digit of an account decides its nature, and with it how a side counts for an addition:
// a debit on 4 counts for it, a credit on 3 against it, and a credit on 1 for it.
const QString kExpense = QStringLiteral("4.1.1.01.0004");
const QString kRevenue = QStringLiteral("3.1.1.01.0003");
const QString kAsset = QStringLiteral("1.1.2.01.0003");

// Three of these with a digit added come to 543 characters under one code, enough for
// HISTORICO_CORTADO, while a single one of 180 is not.
const QString kLongHistory = QString(180, QLatin1Char('h'));

// The place in the table gives each case its company number, so rows can be added or moved freely.
// Each build starts from an empty company and must write all that its rule needs.
const RuleCase kCases[] = {
    {"Part B relationship without its account", "RELACAO_INEXISTENTE", true,
     [](RegisterRows& r) { r.adjustment(adj("2.06", "A", "1")); }},
    {"accounts relationship that also has a Part B account", "RELACAO_INEXISTENTE", true,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("2.02", "A", "2", 100.0, kPartB)), kExpense, 100.0, "DB"); }},
    {"relationship 3 with both children", "RELACAO_INEXISTENTE", false,
     [](RegisterRows& r) { linkedLine(r, withPartB(r, adj("2.02", "A", "3", 100.0, kPartB)), kExpense, 100.0, "DB"); }},
    {"empty relationship", "RELACAO_INVALIDA", true, [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "")); }},
    {"relationship 4", "RELACAO_INVALIDA", false, [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4")); }},
    {"one code with relationships 1 and 4", "RELACAO_UNIDA", true,
     [](RegisterRows& r) {
         // Both adjustments are written under 2.06 for the same tax, so the differing relationship
         // is what the rule has to notice.
         withPartB(r, adj("2.06", "A", "1", 100.0, kPartB));
         r.adjustment(adj("2.06", "A", "4", 50.0));
     }},
    {"one code twice with relationship 4", "RELACAO_UNIDA", false,
     [](RegisterRows& r) {
         // The amounts differ but the relationship does not: repeating a code is no reason to
         // fire.
         r.adjustment(adj("2.06", "A", "4", 100.0));
         r.adjustment(adj("2.06", "A", "4", 50.0));
     }},
    {"compensation with relationship 4", "IND_RELACAO", true,
     [](RegisterRows& r) { r.adjustment(adj("5.01", "P", "4")); }},
    {"compensation with relationship 1", "IND_RELACAO", false,
     [](RegisterRows& r) { withPartB(r, adj("5.01", "P", "1", 100.0, kPartB)); }},
    {"addition on a revenue account's credit", "VALOR_DETALHADO", true,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kRevenue, 100.0, "CR"); }},
    {"addition on an expense account's debit", "VALOR_DETALHADO", false,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kExpense, 100.0, "DB"); }},
    {"addition on an asset account's credit (balance sheet counts the other way)", "VALOR_DETALHADO", false,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kAsset, 100.0, "CR"); }},
    {"exclusion on a revenue account's credit", "VALOR_DETALHADO", false,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("3.02", "E", "2")), kRevenue, 100.0, "CR"); }},
    {"relationship 3 whose value is the sum of both children", "VALOR_DETALHADO", false,
     [](RegisterRows& r) {
         // The value 150 is the movement of 50 plus the account line of 100. The amount is lowered
         // to 50 only after the adjustment is written, so the adjustment keeps 150 and the
         // movement gets 50.
         Adj a = adj("2.02", "A", "3", 150.0, kPartB);
         const double nr = r.adjustment(a);
         a.amount = 50.0;
         r.movement(nr, a);
         linkedLine(r, nr, kExpense, 100.0, "DB");
     }},
    {"relationship 3 whose value matches no sum", "VALOR_DETALHADO", true,
     [](RegisterRows& r) {
         // Built like the case above, but 170 is neither child alone (50 or 100) nor their sum of
         // 150.
         Adj a = adj("2.02", "A", "3", 170.0, kPartB);
         const double nr = r.adjustment(a);
         a.amount = 50.0;
         r.movement(nr, a);
         linkedLine(r, nr, kExpense, 100.0, "DB");
     }},
    {"Part B amount other than the value", "VALOR_DETALHADO", true,
     [](RegisterRows& r) {
         // The adjustment says 100 and its movement 90. With relationship 1 there are no account
         // lines to make up the missing 10.
         Adj a = adj("2.06", "A", "1", 100.0, kPartB);
         const double nr = r.adjustment(a);
         a.amount = 90.0;
         r.movement(nr, a);
     }},
    {"account code starting with a letter", "NATUREZA_DESCONHECIDA", true,
     [](RegisterRows& r) {
         // The nature is looked up by the first character, and the usual chart has none for X, so
         // the side cannot be given a sign.
         linkedLine(r, r.adjustment(adj("2.02", "A", "2")), QStringLiteral("X.1.01"), 100.0, "DB");
     }},
    {"account code of the usual chart", "NATUREZA_DESCONHECIDA", false,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kExpense, 100.0, "DB"); }},
    {"code not in the table", "CODIGO_INEXISTENTE", true, [](RegisterRows& r) { r.adjustment(adj("9.99", "A", "4")); }},
    {"code of the table", "CODIGO_INEXISTENTE", false, [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4")); }},
    {"code ended before the date", "CODIGO_FORA_VIGENCIA", true,
     [](RegisterRows& r) { r.adjustment(adj("2.10", "A", "4")); }},
    {"code starting after the date", "CODIGO_FORA_VIGENCIA", true,
     [](RegisterRows& r) { r.adjustment(adj("2.20", "A", "4")); }},
    {"code valid on the date", "CODIGO_FORA_VIGENCIA", false,
     [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4")); }},
    {"label of the table", "CODIGO_ROTULO", true, [](RegisterRows& r) { r.adjustment(adj("2.01", "R", "4")); }},
    {"adjustment of kind R", "CODIGO_ROTULO", true, [](RegisterRows& r) { r.adjustment(adj("2.02", "R", "4")); }},
    {"addition", "CODIGO_ROTULO", false, [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4")); }},
    {"computed line", "CODIGO_CALCULADO", true, [](RegisterRows& r) { r.adjustment(adj("4", "L", "4")); }},
    {"profit line the company informs", "CODIGO_CALCULADO", false,
     [](RegisterRows& r) { r.adjustment(adj("1", "L", "4")); }},
    {"line without entries for part of the account", "REGISTRO_M312_OBRIGATORIO", true,
     [](RegisterRows& r) {
         // The account has debits of 300 and the line takes 100 of them without a link, so nothing
         // tells which postings are meant.
         r.ledger(QStringLiteral("200"), QStringLiteral("1"), kExpense, 300.0, "DB");
         r.line(r.adjustment(adj("2.02", "A", "2")), kExpense, -100.0);
     }},
    {"line without entries for the whole account", "REGISTRO_M312_OBRIGATORIO", false,
     [](RegisterRows& r) {
         // The two debits, 60 and 40, add up to the line's 100, so the line takes the whole
         // account and needs no links.
         r.ledger(QStringLiteral("200"), QStringLiteral("1"), kExpense, 60.0, "DB");
         // Dated in November while the adjustment is of May: the total reaches 100 only if
         // postings of the whole year are counted.
         r.ledger(QStringLiteral("201"), QStringLiteral("1"), kExpense, 40.0, "DB", QDate(2025, 11, 3));
         r.line(r.adjustment(adj("2.02", "A", "2")), kExpense, -100.0);
     }},
    {"line with its entries", "REGISTRO_M312_OBRIGATORIO", false,
     [](RegisterRows& r) {
         // With the 100 that linkedLine posts, the account has debits of 400. The line still
         // covers a part of them, but its link says which.
         r.ledger(QStringLiteral("200"), QStringLiteral("1"), kExpense, 300.0, "DB");
         linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kExpense, 100.0, "DB");
     }},
    {"line amount other than its entries", "SOMA_LANCAMENTOS", true,
     [](RegisterRows& r) {
         // Written by hand because linkedLine gives line and posting the same amount. Here the
         // line has 100.00 and its link 99.99, so a single cent must be enough to fire.
         const double nr = r.line(r.adjustment(adj("2.02", "A", "2", 100.0)), kExpense, -100.0);
         r.ledger(QStringLiteral("300"), QStringLiteral("1"), kExpense, 99.99, "DB");
         r.link(nr, QStringLiteral("300"), QStringLiteral("1"), kExpense, 99.99, "DB");
     }},
    {"line amount equal to its entries", "SOMA_LANCAMENTOS", false,
     [](RegisterRows& r) {
         // The entries are netted by side: debits of 60 and 60 less a credit of 20 give the line's
         // 100. Adding them without regard to side would give 140 and fire wrongly.
         const double nr = r.line(r.adjustment(adj("2.02", "A", "2", 100.0)), kExpense, -100.0);
         for (const char* n : {"300", "301"}) {
             r.ledger(QString::fromLatin1(n), QStringLiteral("1"), kExpense, 60.0, "DB");
             r.link(nr, QString::fromLatin1(n), QStringLiteral("1"), kExpense, 60.0, "DB");
         }
         // The credit goes against the two debits above; without it the entries would come to 120.
         r.ledger(QStringLiteral("302"), QStringLiteral("2"), kExpense, 20.0, "CR");
         r.link(nr, QStringLiteral("302"), QStringLiteral("2"), kExpense, 20.0, "CR");
     }},
    {"adjustment amount other than its lines", "VALOR_CONTAS", true,
     [](RegisterRows& r) { linkedLine(r, r.adjustment(adj("2.02", "A", "2", 100.01)), kExpense, 100.0, "DB"); }},
    {"adjustment amount equal to its lines", "VALOR_CONTAS", false,
     [](RegisterRows& r) {
         // 0.10 + 0.20 is not exactly 0.30 in doubles, so a comparison that is not made in whole
         // cents would fire here.
         const double nr = r.adjustment(adj("2.02", "A", "2", 0.30));
         // The two lines get their own posting numbers and accounts, so they are separate entries
         // and not one entry linked twice.
         linkedLine(r, nr, kExpense, 0.10, "DB", QStringLiteral("1"));
         linkedLine(r, nr, QStringLiteral("4.1.1.01.0005"), 0.20, "DB", QStringLiteral("2"));
     }},
    {"posting under two adjustments of one tax", "LANCAMENTO_DUPLICADO", true,
     [](RegisterRows& r) {
         linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kExpense, 100.0, "DB");
         // The second line is linked by hand to posting 100, item 1, which linkedLine has already
         // put in the ledger. Calling linkedLine again would write the ledger entry a second time.
         const double nr = r.line(r.adjustment(adj("2.06", "A", "2")), kExpense, -100.0);
         r.link(nr, QStringLiteral("100"), QStringLiteral("1"), kExpense, 100.0, "DB");
     }},
    {"posting under one adjustment of each tax", "LANCAMENTO_DUPLICADO", false,
     [](RegisterRows& r) {
         linkedLine(r, r.adjustment(adj("2.02", "A", "2")), kExpense, 100.0, "DB");
         // The same posting is used again, this time for tax C. The rule counts per tax, so one
         // use under each is allowed.
         Adj csll = adj("2.02", "A", "2");
         csll.tax = QStringLiteral("C");
         const double nr = r.line(r.adjustment(csll), kExpense, -100.0);
         r.link(nr, QStringLiteral("100"), QStringLiteral("1"), kExpense, 100.0, "DB");
     }},
    {"relationship 4 without history", "HISTORICO_AUSENTE", true,
     [](RegisterRows& r) {
         Adj a = adj("2.02", "A", "4");
         // The history that Adj starts with has to be removed, or the adjustment would look like
         // the one in the next case.
         a.history.clear();
         r.adjustment(a);
     }},
    {"relationship 4 with history", "HISTORICO_AUSENTE", false,
     [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4")); }},
    {"three long histories of one code", "HISTORICO_CORTADO", true,
     [](RegisterRows& r) {
         // All three go under one code, where their texts are taken together: 3 x 181 = 543
         // characters. The digit makes the three texts different.
         for (int i = 0; i < 3; ++i) {
             Adj a = adj("2.02", "A", "4");
             a.history = kLongHistory + QString::number(i);
             r.adjustment(a);
         }
     }},
    {"three long histories of three codes", "HISTORICO_CORTADO", false,
     [](RegisterRows& r) {
         // The same length of text spread over three codes leaves 180 characters for each, which
         // shows that the limit applies per code and not to the period.
         for (const char* code : {"2.02", "2.06", "2.08"}) {
             Adj a = adj(code, "A", "4");
             a.history = kLongHistory;
             r.adjustment(a);
         }
     }},
    {"history with a dash and a bar", "CARACTERE_SUBSTITUIDO", true,
     [](RegisterRows& r) {
         Adj a = adj("2.02", "A", "4");
         // The long dash is outside ISO-8859-1, and the bar is the separator between the fields of
         // the file.
         a.history = QStringLiteral("Parcela 1 — juros | multa");
         r.adjustment(a);
     }},
    {"history with a line break", "CARACTERE_SUBSTITUIDO", true,
     [](RegisterRows& r) {
         Adj a = adj("2.02", "A", "4");
         // A line break inside a field would end the record early, so it has to be replaced and
         // reported as well.
         a.history = QStringLiteral("Primeira linha\r\nsegunda linha");
         r.adjustment(a);
     }},
    {"history with Portuguese accents", "CARACTERE_SUBSTITUIDO", false,
     [](RegisterRows& r) {
         Adj a = adj("2.02", "A", "4");
         // These accented letters all exist in ISO-8859-1, so they pass unchanged and there is
         // nothing to report.
         a.history = QStringLiteral("Exclusão de provisões não dedutíveis, ações e À vista");
         r.adjustment(a);
     }},
    // The real profit of the period.
    {"compensation a cent above 30 %", "LIMITE_COMPENSACAO", true,
     [](RegisterRows& r) {
         // 30 % of 1,000.00 is 300.00, so the 300.01 compensated below is over by the smallest
         // possible amount.
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), 1000.0);
         withPartB(r, adj("5.01", "P", "1", 300.01, kPartB));
     }},
    {"compensation at 30 %", "LIMITE_COMPENSACAO", false,
     [](RegisterRows& r) {
         // The same profit with exactly 300.00 compensated: the limit itself is still allowed.
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), 1000.0);
         withPartB(r, adj("5.01", "P", "1", 300.0, kPartB));
     }},
    {"compensation stored before the profit was known", "LUCRO_NAO_INFORMADO", true,
     [](RegisterRows& r) { withPartB(r, adj("5.01", "P", "1", 300.0, kPartB)); }},
    {"compensation with the profit typed", "LUCRO_NAO_INFORMADO", false,
     [](RegisterRows& r) {
         // The compensation is the same as in the case above, so the typed profit alone makes the
         // difference.
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), 1000.0);
         withPartB(r, adj("5.01", "P", "1", 300.0, kPartB));
     }},
    {"compensation over the Part B balance", "SALDO_DISPONIVEL_PARTE_B", true,
     [](RegisterRows& r) {
         // A profit this large puts the 30 % limit at 30,000.00, far above the 500.01 compensated,
         // so the balance of the account is what is exceeded.
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), 100000.0);
         r.partBAccount(QStringLiteral("PF-01"), QStringLiteral("I"), 500.0);
         withPartB(r, adj("5.01", "P", "1", 500.01, QStringLiteral("PF-01")));
     }},
    {"compensation of the whole Part B balance", "SALDO_DISPONIVEL_PARTE_B", false,
     [](RegisterRows& r) {
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), 100000.0);
         // The opening balance of 500.00 is used up to the last cent, which is allowed; one cent
         // more fires in the case above.
         r.partBAccount(QStringLiteral("PF-01"), QStringLiteral("I"), 500.0);
         withPartB(r, adj("5.01", "P", "1", 500.0, QStringLiteral("PF-01")));
     }},
    {"loss of the year not in Part B", "PREJUIZO_FISCAL", true,
     [](RegisterRows& r) {
         // A negative profit is the loss of the year. The Part B account exists but has no entry,
         // so nothing records the 1,000.00.
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), -1000.0);
         r.partBAccount(QStringLiteral("PF-01"), QStringLiteral("I"), 0.0);
     }},
    {"loss of the year recorded as PF", "PREJUIZO_FISCAL", false,
     [](RegisterRows& r) {
         r.profit(QStringLiteral("A00"), QStringLiteral("I"), -1000.0);
         r.partBAccount(QStringLiteral("PF-01"), QStringLiteral("I"), 0.0);
         // The PF entry is positive although the profit is negative: 1,000.00 is compared with the
         // size of the loss.
         r.partBEntry(QStringLiteral("PF-01"), QStringLiteral("I"), "PF", 1000.0, QDate(2025, 12, 31));
     }},
    {"negative CSLL base a cent off in Part B", "PREJUIZO_FISCAL", true,
     [](RegisterRows& r) {
         r.profit(QStringLiteral("A00"), QStringLiteral("C"), -500.0);
         r.partBAccount(QStringLiteral("BC-01"), QStringLiteral("C"), 0.0);
         r.partBEntry(QStringLiteral("BC-01"), QStringLiteral("C"), "BC", 499.99, QDate(2025, 12, 31));
     }},
    {"negative CSLL base recorded as BC", "PREJUIZO_FISCAL", false,
     [](RegisterRows& r) {
         r.profit(QStringLiteral("A00"), QStringLiteral("C"), -500.0);
         r.partBAccount(QStringLiteral("BC-01"), QStringLiteral("C"), 0.0);
         // Equal to the size of the negative base, so nothing is left to report.
         r.partBEntry(QStringLiteral("BC-01"), QStringLiteral("C"), "BC", 500.0, QDate(2025, 12, 31));
     }},
    // Part B.
    {"Part B account without its data", "EXISTENCIA_M010", true,
     [](RegisterRows& r) { withPartB(r, adj("2.06", "A", "1", 100.0, kPartB)); }},
    {"Part B account registered for the other tax only", "EXISTENCIA_M010", true,
     [](RegisterRows& r) {
         r.partBAccount(kPartB, QStringLiteral("I"));
         Adj a = adj("2.06", "A", "1", 100.0, kPartB);
         a.tax = QStringLiteral("C");
         withPartB(r, a);
     }},
    {"Part B account registered for its tax", "EXISTENCIA_M010", false,
     [](RegisterRows& r) {
         r.partBAccount(kPartB, QStringLiteral("I"));
         withPartB(r, adj("2.06", "A", "1", 100.0, kPartB));
     }},
    {"compensation beyond the loss carried forward", "SALDO_DISPONIVEL_PARTE_B", true,
     [](RegisterRows& r) {
         // The opening of 100 is all there is to compensate, and 150 is asked for. With no profit
         // written, other rules may report this register too, which the case leaves aside.
         r.partBAccount(kPartB, QStringLiteral("I"), 100.0, "D");
         withPartB(r, adj("5.01", "P", "1", 150.0, kPartB));
     }},
    {"compensation within the opening and the period's debits", "SALDO_DISPONIVEL_PARTE_B", false,
     [](RegisterRows& r) {
         // The available balance is the opening 100, the PF entry of 30 and the addition of 20,
         // which makes 150 and just covers the compensation. Leaving out any of the three would
         // make the rule fire.
         r.partBAccount(kPartB, QStringLiteral("I"), 100.0, "D");
         r.partBEntry(kPartB, QStringLiteral("I"), "PF", 30.0);
         withPartB(r, adj("2.06", "A", "1", 20.0, kPartB));
         withPartB(r, adj("5.01", "P", "1", 150.0, kPartB));
     }},
    {"an addition on a code the table has as an exclusion", "PEA", true,
     [](RegisterRows& r) {
         // The account is registered so that its absence is not a second fault; the kind A on a
         // code that the table has as an exclusion is the one under test.
         r.partBAccount(kPartB, QStringLiteral("I"));
         withPartB(r, adj("3.02", "A", "1", 100.0, kPartB));
     }},
    {"an exclusion on an exclusion code", "PEA", false,
     [](RegisterRows& r) {
         // The same code with kind E, which agrees with the table. The opening debit of 500 is
         // larger than the 100 excluded.
         r.partBAccount(kPartB, QStringLiteral("I"), 500.0, "D");
         withPartB(r, adj("3.02", "E", "1", 100.0, kPartB));
     }},
    {"opening other than last year's closing", "SALDO_INICIAL_DIVERGENTE", true,
     [](RegisterRows& r) {
         // Last year opened with 100 and had no movements, so it closed with 100, and this year's
         // opening of 90 does not follow from it.
         r.partBAccount(kPartB, QStringLiteral("I"), 90.0, "D");
         r.partBOpening(kPartB, QStringLiteral("I"), 2024, 100.0, "D");
     }},
    {"opening equal to last year's closing with its movements", "SALDO_INICIAL_DIVERGENTE", false,
     [](RegisterRows& r) {
         // Last year's debit of 100 less its credit of 180 leaves a credit of 80. The closing
         // therefore changes side, and the opening must match it in side as well as in amount.
         r.partBAccount(kPartB, QStringLiteral("I"), 80.0, "C");
         r.partBOpening(kPartB, QStringLiteral("I"), 2024, 100.0, "D");
         r.partBEntry(kPartB, QStringLiteral("I"), "CR", 180.0, QDate(2024, 8, 1));
     }},
    {"account without its standard code", "CODIGO_PADRAO_AUSENTE", true,
     [](RegisterRows& r) { r.partBAccount(kPartB, QStringLiteral("I"), 10.0, "D", QString()); }},
    {"account with its standard code", "CODIGO_PADRAO_AUSENTE", false,
     [](RegisterRows& r) { r.partBAccount(kPartB, QStringLiteral("I"), 10.0, "D"); }},
    {"amount beyond the return's field", "VALOR_INVALIDO", true,
     [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4", 1e18)); }},
    {"amount whose cents a double no longer holds", "VALOR_INVALIDO", true,
     [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4", 99999999999999.99)); }},
    {"largest amount held to the cent", "VALOR_INVALIDO", false,
     [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4", 9999999999999.99)); }},
    {"negative amount stored by another writer", "VALOR_NEGATIVO", true,
     [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4", -50.0)); }},
    {"an amount of zero", "VALOR_NEGATIVO", false, [](RegisterRows& r) { r.adjustment(adj("2.02", "A", "4", 0.0)); }},
};

// Runs the rule tests on the database that EcfFixture opens; the tests take db and selection from
// there.
class RuleFixtureTest : public EcfFixture {
protected:
    // The database must be open before a test body starts, since each body begins by writing the
    // standard tables through db.
    void SetUp() override { open(false); }
};
// A TEST_P body runs only for a suite that has been instantiated, so the tests below depend on
// this line.
ECF_ON_BOTH_DRIVERS(RuleFixtureTest);

} // namespace

// Works in two passes: all registers are written first, then each company is exported and checked.
// Every export therefore runs with the other companies' rows present, so a rule that read beyond
// its own company would show up here.
TEST_P(RuleFixtureTest, EachRuleFiresOnItsCaseAndOnlyThere)
{
    // Written once for the whole database; the cases share these code tables and add just their
    // own rows.
    RegisterRows::standardTables(*db);
    QStringList companies;
    int n = 0;
    for (const RuleCase& c : kCases) {
        // Numbers the companies 01, 02 and so on in the order of the table. The two digits are a
        // minimum width.
        const QString company = QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'));
        companies << company;
        RegisterRows rows(*db, company);
        c.build(rows);
    }
    // The second pass must walk the table in the same order from the start, so that
    // companies.at(n) is again the company of case c.
    n = 0;
    for (const RuleCase& c : kCases) {
        const ecf::BlockMExport run(selection(companies.at(n++)), ecf::PeriodKind::Annual,
                                    ecf::AccountNatures::usualChart());
        QStringList fired;
        for (const ecf::Finding& f : run.findings()) {
            // Starts with the rule's name and a colon, which the match below relies on; the
            // message and figures are there for the failure output.
            fired << f.rule + QStringLiteral(": ") + f.message + QStringLiteral(" [") + f.figures + QLatin1Char(']');
        }
        // The anchor and the colon keep a rule's name from matching inside a message or as the
        // beginning of a longer name.
        const bool found =
            fired.filter(QRegularExpression(QStringLiteral("^%1:").arg(QLatin1String(c.rule)))).size() > 0;
        // Prints every finding of the company, so a failure shows what fired instead of, or
        // besides, the expected rule.
        EXPECT_EQ(found, c.fires) << c.name << ": " << c.rule << "\n" << fired.join(QLatin1Char('\n')).toStdString();
    }
}

// The PF/BC total of a period against its loss, once the register knows the loss.
TEST_P(RuleFixtureTest, LossOfThePeriodIsCheckedAgainstThePFMovements)
{
    RegisterRows::standardTables(*db);
    RegisterRows rows(*db, QStringLiteral("01"));
    rows.partBAccount(kPartB, QStringLiteral("I"));
    rows.partBEntry(kPartB, QStringLiteral("I"), "PF", 700.0);
    // Read once. The lambda below changes the losses in this copy, so the three checks share the
    // same stored rows and differ in the loss alone.
    ecf::Register reg = ecf::RegisterReader::read(selection());
    const auto rulesWith = [&](std::optional<ecf::Cents> loss) {
        // Drops the loss of the previous call; with no loss given the map stays empty, which
        // stands for a loss that is not known.
        reg.periodLosses.clear();
        if (loss) {
            // The key is the period and the tax, here the annual period A00 and tax I.
            reg.periodLosses.insert(QStringLiteral("A00/I"), *loss);
        }
        QStringList out;
        for (const ecf::Finding& f :
             ecf::BlockMExport(reg, ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart()).findings()) {
            out << f.rule + QLatin1Char(' ') + f.message;
        }
        return out;
    };
    // Without a known loss there is nothing to compare the PF total with, so the rule stays
    // silent.
    EXPECT_EQ(rulesWith(std::nullopt), QStringList());
    // Losses are in cents: 70000 is 700,00, the same as the PF entry.
    EXPECT_EQ(rulesWith(70000), QStringList());
    // 900,00 against 700,00. Comparing the whole list also proves that no other rule fires on this
    // register.
    EXPECT_EQ(rulesWith(90000), QStringList{QStringLiteral("PREJUIZO_FISCAL O total dos lançamentos PF da Parte B no "
                                                           "período (700,00) difere do prejuízo fiscal do período "
                                                           "(900,00).")});
}

// The server's question before a compensation is saved and the check's rule count the Part B
// account's available balance alike: the opening, the period's addition and its M410 debit.
TEST_P(RuleFixtureTest, CompensationBalanceAgreesWithTheCheck)
{
    RegisterRows::standardTables(*db);
    struct Case {
        const char* company;
        double stored;
        bool over;
    };
    // The balance is 100 + 20 + 30 = 150 in both companies. The first compensates all of it, the
    // second one cent more.
    const Case cases[] = {{"01", 150.0, false}, {"02", 150.01, true}};
    // The adjustment number of each stored compensation, needed below to ask the service about
    // that same one.
    QMap<QString, double> numbers;
    for (const Case& c : cases) {
        RegisterRows rows(*db, QString::fromLatin1(c.company));
        // Keeps the 30 % limit far above 150, so that only the Part B balance can decide.
        rows.profit(QStringLiteral("A00"), QStringLiteral("I"), 100000.0);
        rows.partBAccount(kPartB, QStringLiteral("I"), 100.0, "D");
        withPartB(rows, adj("2.06", "A", "1", 20.0, kPartB));
        rows.partBEntry(kPartB, QStringLiteral("I"), "PF", 30.0);
        numbers.insert(QString::fromLatin1(c.company), withPartB(rows, adj("5.01", "P", "1", c.stored, kPartB)));
    }
    using server::values::daysOf;
    server::LalurService service(*db);
    // nr is the compensation being edited, or 0 for a new one that is not stored yet.
    const auto ask = [&](const QString& company, double nr, double amount) {
        return service.getLimiteCompensacao(company, daysOf(QDate(kYear, 1, 1)), daysOf(QDate(kYear, 12, 31)),
                                            QStringLiteral("I"), nr, daysOf(QDate(kYear, 5, 15)),
                                            QStringLiteral("5.01"), amount, kPartB);
    };
    for (const Case& c : cases) {
        const QString company = QString::fromLatin1(c.company);
        const ecf::BlockMExport run(selection(company), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
        QStringList fired;
        for (const ecf::Finding& f : run.findings()) {
            // Other rules may have findings on these registers; the comparison with the service
            // concerns this one alone.
            if (f.rule == QLatin1String("SALDO_DISPONIVEL_PARTE_B")) {
                fired << f.figures;
            }
        }
        EXPECT_EQ(fired, c.over ? QStringList{QStringLiteral("consumido 150,01; disponível 150,00")} : QStringList())
            << c.company;
        // The stored compensation asked about again: the same figure and the same verdict.
        const QVariantList r = ask(company, numbers.value(company), c.stored);
        // Stops the test if the answer has another shape, because the indexes 7 to 9 below would
        // then be out of range.
        ASSERT_EQ(r.size(), 10);
        EXPECT_DOUBLE_EQ(r.at(7).toDouble(), 150.0) << c.company;
        // What other compensations have used. The stored one is asked about by its own number and
        // must not count against itself, so this is 0.
        EXPECT_DOUBLE_EQ(r.at(8).toDouble(), 0.0) << c.company;
        EXPECT_EQ(r.at(9).toBool(), c.over) << c.company;
    }
    // A second compensation beside the stored 150,00: nothing is left of the balance.
    const QVariantList more = ask(QStringLiteral("01"), 0, 0.01);
    EXPECT_DOUBLE_EQ(more.at(7).toDouble(), 150.0);
    // Asked with number 0, the stored 150 now counts as used, so even one cent more is over the
    // balance.
    EXPECT_DOUBLE_EQ(more.at(8).toDouble(), 150.0);
    EXPECT_TRUE(more.at(9).toBool());
}

// The message and figures of the value rule say which sums were compared.
TEST_P(RuleFixtureTest, ValueFindingShowsBothFigures)
{
    RegisterRows::standardTables(*db);
    RegisterRows rows(*db, QStringLiteral("01"));
    // A credit on a revenue account counts against an addition, so the line's sum is -1,500.00
    // while the adjustment says 1,500.00.
    linkedLine(rows, rows.adjustment(adj("2.02", "A", "2", 1500.0)), kRevenue, 1500.0, "CR");
    const ecf::BlockMExport run(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
    // Must hold before first() is called, which needs a list that is not empty. It also shows that
    // the fault causes a single finding.
    ASSERT_EQ(run.findings().size(), 1);
    const ecf::Finding& f = run.findings().first();
    EXPECT_EQ(f.severity, ecf::Severity::Error);
    EXPECT_EQ(f.record, QStringLiteral("M300"));
    EXPECT_EQ(f.period, QStringLiteral("A00"));
    EXPECT_EQ(f.code, QStringLiteral("2.02"));
    EXPECT_EQ(f.date, QDate(2025, 5, 15));
    // The amounts are equal but for the sign, and the text has to show the sign or the finding
    // could not be understood.
    EXPECT_EQ(f.figures, QStringLiteral("VALOR 1.500,00; soma M310 -1.500,00"));
    EXPECT_TRUE(run.hasErrors());
}

// The over-limit finding names the figures compared and opens the compensation; a computed
// line whose formula cannot be read is reported with the expression and keeps the fixed rule.
TEST_P(RuleFixtureTest, RealProfitFindingsShowTheirFigures)
{
    RegisterRows::standardTables(*db);
    // Adds a computed line whose formula has two operators in a row and so cannot be read. It must
    // be in the table before the export is built.
    db->run(QStringLiteral("INSERT INTO TABELAPADRAO (IDTRIBUTO, LINHA, CDLANCAMENT, DSLANCAMENT, DTINICIO, DTFIM, "
                           "DSFORMULA, IDTIPOLANC) VALUES ('I', 99, '175', 'Lucro real', NULL, NULL, 'R171 -* R173', "
                           "'L')"));
    RegisterRows rows(*db, QStringLiteral("01"));
    rows.profit(QStringLiteral("A00"), QStringLiteral("I"), 1000.0);
    rows.adjustment(adj("2.02", "A", "4", 100.0));
    // The number is kept to check that the finding leads to this adjustment.
    const double nr = withPartB(rows, adj("5.01", "P", "1", 400.0, kPartB));
    const ecf::BlockMExport run(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
    QStringList rules;
    for (const ecf::Finding& f : run.findings()) {
        rules << f.rule;
        if (f.rule == QLatin1String("LIMITE_COMPENSACAO")) {
            EXPECT_EQ(f.severity, ecf::Severity::Error);
            EXPECT_EQ(f.code, QStringLiteral("173"));
            EXPECT_EQ(f.nrSeqLalurA, nr);
            // 1.000 + 100 = 1.100; 30 % = 330; 400 compensated.
            EXPECT_EQ(f.figures, QStringLiteral("linha 171 1.100,00; limite 30% 330,00; compensado 400,00"));
            // The excess is 400 - 330 = 70.
            EXPECT_TRUE(f.message.contains(QStringLiteral("excesso de 70,00"))) << f.message.toStdString();
        }
        if (f.rule == QLatin1String("FORMULA_INVALIDA")) {
            EXPECT_EQ(f.severity, ecf::Severity::Warning);
            EXPECT_TRUE(f.message.contains(QStringLiteral("«R171 -* R173»"))) << f.message.toStdString();
        }
    }
    // The checks inside the loop run only for findings that exist, so without these two lines the
    // test would pass with no findings at all.
    EXPECT_TRUE(rules.contains(QStringLiteral("LIMITE_COMPENSACAO"))) << rules.join(u' ').toStdString();
    EXPECT_TRUE(rules.contains(QStringLiteral("FORMULA_INVALIDA"))) << rules.join(u' ').toStdString();
}

// A company's own map of natures replaces the usual chart: unmapped digits are unknown.
TEST_P(RuleFixtureTest, CompanyMapOfNaturesDecidesTheSign)
{
    RegisterRows::standardTables(*db);
    RegisterRows rows(*db, QStringLiteral("01"));
    linkedLine(rows, rows.adjustment(adj("2.02", "A", "2")), kRevenue, 100.0, "CR");
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("natureza.ini"));
    {
        // The inner block matters: QSettings writes its pending values when it is destroyed, so
        // the file is complete before fromSettings reads it.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Empresa01/Natureza3"), QStringLiteral("01"));
        // Company 02 maps the digit 9 and nothing else, which leaves 3 without a nature for it.
        s.setValue(QStringLiteral("Empresa02/Natureza9"), QStringLiteral("04"));
    }
    const auto rulesOf = [&](const ecf::AccountNatures& natures) {
        QStringList out;
        const ecf::BlockMExport run(selection(), ecf::PeriodKind::Annual, natures);
        for (const ecf::Finding& f : run.findings()) {
            out << f.rule;
        }
        return out;
    };
    // With 3 as a result account, the credit counts against the addition and the value rule fires.
    EXPECT_EQ(rulesOf(ecf::AccountNatures::usualChart()), QStringList{QStringLiteral("VALOR_DETALHADO")});
    // 3 as a balance-sheet account: a credit counts for the addition.
    EXPECT_EQ(rulesOf(ecf::AccountNatures::fromSettings(ini, QStringLiteral("01"))), QStringList());
    ecf::AccountNatures other = ecf::AccountNatures::fromSettings(ini, QStringLiteral("02"));
    // No fallback to the usual chart, where 3 is known: once a company has its own map, a digit
    // missing from it has no nature.
    EXPECT_FALSE(other.natureOf(kRevenue).has_value());
    EXPECT_EQ(other.natureOf(QStringLiteral("9.1")), std::optional<ecf::Nature>(ecf::Nature::Result));
}

/*
 * Writes the demonstration adjustments of one company into LANCPARTEA, each case a short series of
 * calls that leaves the register in a chosen state. An adjustment is inserted first and yields its
 * number; items reads ledger entries, and linkLine hangs them on that number as an account line
 * and works out the amounts. Cases whose amounts must disagree are altered by direct updates
 * afterwards, since linkLine would overwrite the adjustment's amount. Row numbers come from three
 * counters read from SEQUENCIA at the start and written back at the end, all within one
 * transaction.
 */
#include "DemoDataFindings.h"

#include "Database.h"
#include "DemoPartB.h"
#include "PartB.h"
#include "Values.h"

#include <QDate>
#include <QSqlQuery>
#include <QVector>
#include <cmath>

namespace server {

namespace {

// The rows inserted here carry this company. The updates of TABELAPADRAO and SEQUENCIA name no
// company, so they reach beyond it.
const QString kCompany = QStringLiteral("02");

// One ledger entry as read by items. The column order matters twice: signedAmount picks positions
// 6 and 7, and linkLine inserts the row by position.
struct Item {
    QVariantList row; // CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, DSHISTLANC, VRLANCAMENT, ID
    double signedAmount() const
    {
        // Amounts are stored without a sign and the ID column tells the side, so a debit of 780
        // counts as -780 and a credit of 780 as +780.
        return row.at(7).toString() == QLatin1String("DB") ? -row.at(6).toDouble() : row.at(6).toDouble();
    }
};

// Holds the counters for one fill. An object is good for one run: the numbers it hands out reach
// SEQUENCIA only in the last steps of run.
class Findings {
public:
    Findings(Database& db, int year) : m_db(db), m_year(year)
    {
        // SEQUENCIA holds the last number used, so these are starting points and the first row of
        // each kind gets the value plus one.
        m_nrLalurA = sequence(QStringLiteral("NRSEQLALURA"));
        m_nrConta = sequence(QStringLiteral("NRSEQCONTLALURA"));
        m_nrLanc = sequence(QStringLiteral("NRSEQLANCLALURA"));
    }

    // Within a case the order counts: the adjustment must exist before its lines, because line
    // copies date and code from it, and amounts are settled before PartB is told of the
    // adjustment.
    void run()
    {
        const QString I = QStringLiteral("I");
        const QString provisoes = QStringLiteral("2.1.1.02.0003");
        // Clean: brindes of the first quarter, every entry linked.
        const double brindes = adjustment(I, date(3, 31), "2.02", "Brindes", "A", "2", "Brindes do primeiro trimestre");
        const QVector<Item> q1 = items(QStringLiteral("4.1.1.01.0004"), date(1, 1), date(3, 31));
        linkLine(brindes, QStringLiteral("4.1.1.01.0004"), q1);
        // A posting linked twice: the second quarter's brindes also take the last of March.
        const double brindes2 = adjustment(I, date(6, 30), "2.02", "Brindes", "A", "2", "Brindes do segundo trimestre");
        QVector<Item> q2 = items(QStringLiteral("4.1.1.01.0004"), date(4, 1), date(6, 30));
        // The last March entry is now in both lists, so it gets two LANCCONTLALUR rows under
        // different lines. This needs q1 not to be empty, and putting it in front keeps q2 in date
        // order.
        q2.prepend(q1.last());
        linkLine(brindes2, QStringLiteral("4.1.1.01.0004"), q2);
        // Relationship 1 without its Part B account.
        adjustment(I, date(3, 31), "2.06", "Provisões não dedutíveis", "A", "1", "Provisão sem a conta da Parte B",
                   5000.0);
        // A relationship that does not exist.
        adjustment(I, date(4, 30), "2.07", "Perdas em operações de crédito não dedutíveis", "A", "5",
                   "Perdas com créditos de liquidação duvidosa", 300.0);
        // One code with two relationships: Part B only, and Part B with accounts.
        const double partB = adjustment(I, date(5, 31), "2.08", "Depreciação de bens não relacionados com a produção",
                                        "A", "1", "Depreciação de veículo de uso particular", 1000.0, provisoes);
        PartB(m_db).updateFromAdjustment(partB);
        const double both = adjustment(I, date(8, 31), "2.08", "Depreciação de bens não relacionados com a produção",
                                       "A", "3", "Depreciação de imóvel não operacional", 0, provisoes);
        linkLine(both, QStringLiteral("4.1.1.01.0008"),
                 items(QStringLiteral("4.1.1.01.0008"), date(8, 1), date(8, 31)));
        // Comes after linkLine because the adjustment was inserted with amount 0; only linkLine
        // gives it the sum of its accounts.
        PartB(m_db).updateFromAdjustment(both);
        // A compensation without relationship 1.
        adjustment(I, date(12, 31), "5.02", "Compensação de prejuízos não operacionais", "P", "4",
                   "Compensação de prejuízo não operacional de 2019", 2000.0);
        // The sign: an addition resting on a revenue account's credits.
        const double revenue = adjustment(I, date(6, 30), "2.12", "Outras adições", "A", "2",
                                          "Receitas financeiras adicionadas por engano de sinal");
        linkLine(revenue, QStringLiteral("3.1.1.01.0003"),
                 items(QStringLiteral("3.1.1.01.0003"), date(4, 1), date(6, 30)));
        // An account whose nature the chart's first digit does not tell.
        // (an account of the books' ledger that the chart here does not hold).
        const QString transit = QStringLiteral("0.1.1.01.0001");
        // The entry has to be in the ledger before items looks for it below. Its debit side counts
        // as -780, so the line gets side D and the adjustment the amount 780.
        posting(QStringLiteral("900001"), date(7, 15), transit, QStringLiteral("1.1.1.01.0001"),
                QStringLiteral("Transferência para conta transitória"), 780.0);
        const double unknown = adjustment(I, date(7, 31), "2.11", "Juros sobre o capital próprio excedentes ao limite",
                                          "A", "2", "Juros registrados em conta transitória");
        linkLine(unknown, transit, items(transit, date(7, 1), date(7, 31)));
        // Codes: not in the table, out of validity, a label, a computed line.
        adjustment(I, date(9, 30), "2.99", "Adição sem código na tabela", "A", "4", "Código digitado incorretamente",
                   100.0);
        // The end date is fixed text, not derived from m_year, so the adjustment of September
        // falls outside the validity only when the demo year is after 2019. The change applies to
        // code 2.10 of this tax for whoever reads the table.
        m_db.run(QStringLiteral(
            "UPDATE TABELAPADRAO SET DTFIM = '31/12/2019' WHERE IDTRIBUTO = 'I' AND CDLANCAMENT = '2.10'"));
        adjustment(I, date(9, 30), "2.10", "Resultado negativo de participações societárias", "A", "4",
                   "Código encerrado em 2019", 640.0);
        adjustment(I, date(9, 30), "2.01", "Custos, despesas e encargos não dedutíveis", "R", "4",
                   "Rótulo informado como lançamento", 250.0);
        adjustment(I, date(12, 31), "4", "Lucro real antes da compensação de prejuízos", "L", "4",
                   "Linha calculada informada", 999.0);
        // An account without entries (amount 0, as the screen keeps one) beside one with them:
        // not the account's movement in the period.
        const double meals =
            adjustment(I, date(9, 30), "2.05", "Despesas com alimentação de sócios, acionistas e administradores", "A",
                       "2", "Alimentação de sócios e brindes do terceiro trimestre");
        // Calls line directly, so no entries are linked and the adjustment's amount stays as it
        // was. The linkLine that follows sums both lines, and the 0 adds nothing.
        line(meals, QStringLiteral("4.1.1.01.0007"), 0.0);
        linkLine(meals, QStringLiteral("4.1.1.01.0004"),
                 items(QStringLiteral("4.1.1.01.0004"), date(7, 1), date(9, 30)));
        // A line whose amount is not the sum of its entries.
        const double fines =
            adjustment(I, date(3, 31), "2.03", "Multas por infrações fiscais de natureza não tributária", "A", "2",
                       "Multas de trânsito do trimestre");
        const QVector<Item> fineItems = items(QStringLiteral("4.1.1.01.0005"), date(1, 1), date(3, 31));
        const double conta = linkLine(fines, QStringLiteral("4.1.1.01.0005"), fineItems);
        // Moves the line away from its entries while the adjustment still agrees with the line.
        // With debits of 300 the line goes from -300 to -310 and the adjustment from 300 to 310,
        // so only the gap between line and entries remains.
        m_db.run(
            QStringLiteral("UPDATE CONTASLANCPARTEA SET VRCDCONTCTBL = VRCDCONTCTBL - 10 WHERE NRSEQCONTLALURA = ?"),
            {conta});
        m_db.run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = VRLANCAMENT + 10 WHERE NRSEQLALURA = ?"), {fines});
        // An adjustment whose amount is not the sum of its lines.
        const double gifts =
            adjustment(I, date(3, 31), "2.04", "Doações não dedutíveis", "A", "2", "Doações do primeiro trimestre");
        linkLine(gifts, QStringLiteral("4.1.1.01.0006"),
                 items(QStringLiteral("4.1.1.01.0006"), date(1, 1), date(3, 31)));
        // Only the adjustment moves: with lines summing to -500 it would hold 600. It must follow
        // linkLine, which recalculates this amount from the lines.
        m_db.run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = VRLANCAMENT + 100 WHERE NRSEQLALURA = ?"),
                 {gifts});
        // History: missing with relationship 4, and three long ones of one code.
        adjustment(I, date(10, 31), "3.02", "Dividendos recebidos", "E", "4", "", 1500.0);
        // Gives 200, 400 and 600 on the 28th of March, June and September, all under code 3.06.
        // The texts differ in their number, so each history is distinct.
        for (int i = 1; i <= 3; ++i) {
            adjustment(
                I, date(3 * i, 28), "3.06", "Outras exclusões", "E", "4",
                QStringLiteral("Exclusão %1 de %2: ").arg(i).arg(3)
                    + QStringLiteral("ajuste de receita reconhecida no período anterior e tributada naquele "
                                     "período, conforme controle extracontábil, parecer da consultoria e memória de "
                                     "cálculo arquivada"),
                200.0 * i);
        }
        // Characters the file cannot hold.
        const double reversal =
            adjustment(I, date(11, 30), "3.01", "Reversão de provisões não dedutíveis", "E", "1",
                       QStringLiteral("Reversão — provisão “trabalhista” | parcela 2"), 800.0, provisoes);
        PartB(m_db).updateFromAdjustment(reversal);
        // Part B: an exclusion beyond what its account holds, an opening that is not last
        // year's closing, an account without its standard code (4.1.1.01.0009); the provisions'
        // account above has no Part B data; a CSLL addition on a code the table has as an
        // exclusion (its Part B movement is a debit on a credit line).
        const QString held = QStringLiteral("4.1.1.01.0009");
        // The empty last argument is stored as a NULL standard code. The account is dated two
        // years back so that it exists before both opening balances below.
        demopartb::account(m_db, kCompany, held, I, QStringLiteral("Provisões indedutíveis a excluir"),
                           QDate(m_year - 2, 12, 31), QString());
        demopartb::opening(m_db, kCompany, held, I, m_year - 1, 500.0, QStringLiteral("D"));
        // Last year opens with 500 on side D and no movement of that year is added here, so an
        // opening of 1000 does not follow from it. The exclusion of 3000 below is in turn larger
        // than this 1000.
        demopartb::opening(m_db, kCompany, held, I, m_year, 1000.0, QStringLiteral("D"));
        const double beyond = adjustment(I, date(10, 31), "3.04", "Depreciação acelerada incentivada", "E", "1",
                                         "Exclusão maior que o saldo controlado na Parte B", 3000.0, held);
        PartB(m_db).updateFromAdjustment(beyond);
        // The same code 3.01 was entered above as kind E for tax I; here it is kind A for tax C,
        // against the same Part B account.
        const double wrongSide =
            adjustment(QStringLiteral("C"), date(11, 30), "3.01", "Reversão de provisões não dedutíveis", "A", "1",
                       "Reversão lançada como adição", 250.0, provisoes);
        PartB(m_db).updateFromAdjustment(wrongSide);
        // A clean CSLL line.
        adjustment(QStringLiteral("C"), date(12, 31), "2.11", "Outras adições", "A", "4",
                   "Ajuste de exercícios anteriores", 420.0);
        // The real profit: a CSLL compensation far above 30 % of the year's adjusted profit.
        const double compensation = adjustment(
            QStringLiteral("C"), date(12, 31), "5.01", "Compensação de base de cálculo negativa de períodos anteriores",
            "P", "1", "Compensação acima do limite de 30%", 5000000.0, QStringLiteral("2.3.1.01.0003"));
        PartB(m_db).updateFromAdjustment(compensation);
        // Without these three writes the next row numbered from SEQUENCIA would repeat a number
        // given out here. They come last so that they cover every adjustment, line and link above.
        store(QStringLiteral("NRSEQLALURA"), m_nrLalurA);
        store(QStringLiteral("NRSEQCONTLALURA"), m_nrConta);
        store(QStringLiteral("NRSEQLANCLALURA"), m_nrLanc);
    }

private:
    // Dates are kept as day numbers, which is what lets items compare them with >= and <=. The
    // month and day must form a real date in m_year.
    double date(int month, int day) const { return values::daysOf(QDate(m_year, month, day)); }

    double sequence(const QString& name)
    {
        return m_db.scalar(QStringLiteral("SELECT NRULTIMO FROM SEQUENCIA WHERE NMSEQUENCIA = ?"), {name}).toDouble();
    }

    void store(const QString& name, double value)
    {
        m_db.run(QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = ?"), {value, name});
    }

    // Inserts the adjustment and returns its number, the key for later lines and updates. Neither
    // code nor relation is checked, which lets the faulty cases in. The amount may stay at 0 when
    // linkLine is to fill it.
    double adjustment(const QString& tax, double when, const char* code, const char* description, const char* kind,
                      const char* relation, const QString& history, double amount = 0, const QString& partB = {})
    {
        const double nr = ++m_nrLalurA;
        // An empty history or Part B account goes in as NULL rather than as an empty text, so the
        // checks see it as missing.
        m_db.run(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                                "IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {kCompany, when, QString::fromUtf8(code), QString::fromUtf8(description), QString::fromUtf8(kind),
                  QString::fromUtf8(relation), history.isEmpty() ? QVariant() : QVariant(history), amount,
                  partB.isEmpty() ? QVariant() : QVariant(partB), tax, nr});
        return nr;
    }

    // Taken when the history is a plain literal, which is read as UTF-8 to keep the accents; a
    // QString history picks the overload above. An empty literal still ends as NULL there.
    double adjustment(const QString& tax, double when, const char* code, const char* description, const char* kind,
                      const char* relation, const char* history, double amount = 0, const QString& partB = {})
    {
        return adjustment(tax, when, code, description, kind, relation, QString::fromUtf8(history), amount, partB);
    }

    // Both ends of the period are included. The order by date, number and sequence is what makes
    // last() the latest entry of the range.
    QVector<Item> items(const QString& account, double from, double to)
    {
        QVector<Item> out;
        Statement& q =
            m_db.run(QStringLiteral("SELECT CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, DSHISTLANC, "
                                    "VRLANCAMENT, ID FROM LANCCONTABIL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? "
                                    "AND DTLANCCONT >= ? AND DTLANCCONT <= ? "
                                    "ORDER BY DTLANCCONT, NRLANCCONT, NRSEQLANC"),
                     {kCompany, account, from, to});
        while (q.next()) {
            Item it;
            // The eight columns are copied in the order of the SELECT, so a change there must be
            // matched in signedAmount and in linkLine's INSERT.
            for (int i = 0; i < 8; ++i) {
                it.row << q.value(i);
            }
            out << it;
        }
        q.finish();
        return out;
    }

    // Writes one balanced entry as two rows with the same number: sequence 1 debits, sequence 2
    // credits. Both amounts are positive and the side is in ID.
    void posting(const QString& number, double when, const QString& debit, const QString& credit,
                 const QString& history, double amount)
    {
        const QString sql = QStringLiteral("INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, "
                                           "CDCONTCTBL, DSHISTLANC, VRLANCAMENT, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        m_db.run(sql, {kCompany, number, QStringLiteral("1"), when, debit, history, amount, QStringLiteral("DB")});
        m_db.run(sql, {kCompany, number, QStringLiteral("2"), when, credit, history, amount, QStringLiteral("CR")});
    }

    // Adds an account line to an existing adjustment and returns the line's number. The side
    // follows the sign: -780 gives D, while 0 or more gives C. The adjustment's amount is left
    // alone.
    double line(double nrLalurA, const QString& account, double amount)
    {
        const double nr = ++m_nrConta;
        const QVariantList adj = [&] {
            Statement& q = m_db.run(
                QStringLiteral("SELECT DTLANCAMENT, CDLANCAMENT FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nrLalurA});
            q.next();
            const QVariantList v{q.value(0), q.value(1)};
            q.finish();
            return v;
        }();
        QString name =
            m_db.scalar(QStringLiteral("SELECT NMCONTCTBL FROM CONTCTBL WHERE CDEMPRESA = ? AND CDCONTCTBL = ?"),
                        {kCompany, account})
                .toString();
        // Covers an account that CONTCTBL does not hold for the company, such as the transit
        // account of run, so that the line still has a name.
        if (name.isEmpty()) {
            name = QStringLiteral("Conta Transitória de Ajustes");
        }
        m_db.run(
            QStringLiteral("INSERT INTO CONTASLANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, CDCONTCTBL, NMCONTCTBL, "
                           "VRCDCONTCTBL, ID, NRSEQLALURA, NRSEQCONTLALURA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {kCompany, adj.at(0), adj.at(1), account, name, amount,
             amount < 0 ? QStringLiteral("D") : QStringLiteral("C"), nrLalurA, nr});
        return nr;
    }

    // A line holding the items, its amount their signed sum, and the adjustment's amount the
    // absolute sum of its lines.
    double linkLine(double nrLalurA, const QString& account, const QVector<Item>& linked)
    {
        double sum = 0;
        for (const Item& it : linked) {
            sum += it.signedAmount();
        }
        // Adding doubles leaves tiny remainders, as 0.1 + 0.2 gives 0.30000000000000004; rounding
        // to cents stores 0.3. With no items the line simply gets 0.
        sum = std::round(sum * 100.0) / 100.0;
        const double nr = line(nrLalurA, account, sum);
        for (const Item& it : linked) {
            QVariantList v = it.row;
            // The two numbers become the ninth and tenth values, matching the last two columns of
            // the INSERT. The copy keeps the caller's items unchanged, so they can be linked
            // again.
            v << nr << ++m_nrLanc;
            m_db.run(
                QStringLiteral("INSERT INTO LANCCONTLALUR (CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, "
                               "DSHISTLANC, VRLANCAMENT, ID, NRSEQCONTLALURA, NRSEQLANCLALURA) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                v);
        }
        // Sums the lines with their signs before taking the absolute value, and over all lines of
        // the adjustment: -300 and 100 give 200, not 400.
        m_db.run(
            QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = (SELECT ABS(SUM(VRCDCONTCTBL)) FROM CONTASLANCPARTEA "
                           "WHERE NRSEQLALURA = ?) WHERE NRSEQLALURA = ?"),
            {nrLalurA, nrLalurA});
        return nr;
    }

    Database& m_db;
    int m_year;
    // Last number handed out for each kind of row; it is raised before use. Doubles hold whole
    // numbers of this size exactly.
    double m_nrLalurA = 0;
    double m_nrConta = 0;
    double m_nrLanc = 0;
};

} // namespace

void DemoDataFindings::fill(Database& db, int year)
{
    Transaction t(db, true);
    // The commit is reached only when run returns normally, so an exception in any case leaves the
    // fill uncommitted, counters included.
    Findings(db, year).run();
    t.commit();
}

} // namespace server

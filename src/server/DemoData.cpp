#include "DemoData.h"

#include "Database.h"
#include "DemoBooks.h"
#include "DemoPartB.h"
#include "EcdImport.h"
#include "Layouts.h"
#include "PartB.h"
#include "Values.h"

#include <QBuffer>
#include <QLocale>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>
#include <cmath>

namespace server {

namespace {

// One line of a standard table. In the rows below, kind is A for additions, E for exclusions, P
// for compensations, R for group headings and L for profit and base lines. An empty formula is
// stored as null.
struct TableRow {
    const char* code;
    const char* description;
    const char* kind;
    const char* formula;
};

const TableRow kIrpj[] = {
    {"1", "Lucro líquido do período antes do IRPJ", "L", ""},
    {"2", "ADIÇÕES", "R", ""},
    {"2.01", "Custos, despesas e encargos não dedutíveis", "R", ""},
    {"2.02", "Brindes", "A", ""},
    {"2.03", "Multas por infrações fiscais de natureza não tributária", "A", ""},
    {"2.04", "Doações não dedutíveis", "A", "DOACOES - LIMITE_DEDUTIVEL"},
    {"2.05", "Despesas com alimentação de sócios, acionistas e administradores", "A", ""},
    {"2.06", "Provisões não dedutíveis", "A", ""},
    {"2.07", "Perdas em operações de crédito não dedutíveis", "A", ""},
    {"2.08", "Depreciação de bens não relacionados com a produção", "A", ""},
    {"2.09", "Contribuição Social sobre o Lucro Líquido", "A", "CSLL_DEVIDA"},
    {"2.10", "Resultado negativo de participações societárias", "A", ""},
    {"2.11", "Juros sobre o capital próprio excedentes ao limite", "A", "JCP - LIMITE_JCP"},
    {"2.12", "Outras adições", "A", ""},
    {"3", "EXCLUSÕES", "R", ""},
    {"3.01", "Reversão de provisões não dedutíveis", "E", ""},
    {"3.02", "Dividendos recebidos", "E", ""},
    {"3.03", "Resultado positivo de participações societárias", "E", ""},
    {"3.04", "Depreciação acelerada incentivada", "E", ""},
    {"3.05", "Ajustes a valor presente", "E", ""},
    {"3.06", "Outras exclusões", "E", ""},
    {"4", "Lucro real antes da compensação de prejuízos", "L", "1 + 2 - 3"},
    {"5", "COMPENSAÇÕES", "R", ""},
    {"5.01", "Compensação de prejuízos fiscais de períodos anteriores", "P", "MIN(PREJUIZO; 30% * LINHA_4)"},
    {"5.02", "Compensação de prejuízos não operacionais", "P", ""},
    {"6", "Lucro real", "L", "4 - 5"},
    {"93", "ADIÇÕES DE ATIVIDADE RURAL", "R", ""},
    {"93.01", "Adições da atividade rural", "A", ""},
    {"94", "EXCLUSÕES DE ATIVIDADE RURAL", "R", ""},
    {"94.01", "Exclusões da atividade rural", "E", ""},
};

// Not a copy of the IRPJ table: the same subject can have another code, as with "Outras adições",
// 2.11 here and 2.12 there. adjustments() picks the code by tax for that reason.
const TableRow kCsll[] = {
    {"1", "Lucro líquido do período antes da CSLL", "L", ""},
    {"2", "ADIÇÕES", "R", ""},
    {"2.01", "Custos e despesas não dedutíveis", "R", ""},
    {"2.02", "Brindes", "A", ""},
    {"2.03", "Multas não dedutíveis", "A", ""},
    {"2.04", "Doações não dedutíveis", "A", ""},
    {"2.05", "Despesas com alimentação de sócios", "A", ""},
    {"2.06", "Provisões não dedutíveis", "A", ""},
    {"2.07", "Perdas em operações de crédito", "A", ""},
    {"2.08", "Resultado negativo de equivalência patrimonial", "A", ""},
    {"2.09", "Variações cambiais passivas", "A", ""},
    {"2.10", "Ajustes decorrentes de métodos contábeis", "A", ""},
    {"2.11", "Outras adições", "A", ""},
    {"3", "EXCLUSÕES", "R", ""},
    {"3.01", "Reversão de provisões não dedutíveis", "E", ""},
    {"3.02", "Dividendos recebidos", "E", ""},
    {"3.03", "Resultado positivo de equivalência patrimonial", "E", ""},
    {"3.04", "Variações cambiais ativas", "E", ""},
    {"3.05", "Ajustes a valor presente", "E", ""},
    {"3.06", "Outras exclusões", "E", ""},
    {"4", "Base de cálculo antes da compensação", "L", "1 + 2 - 3"},
    {"5", "COMPENSAÇÕES", "R", ""},
    {"5.01", "Compensação de base de cálculo negativa de períodos anteriores", "P",
     "MIN(BASE_NEGATIVA; 30% * LINHA_4)"},
    {"5.02", "Compensação de base negativa da atividade rural", "P", ""},
    {"6", "Base de cálculo da CSLL", "L", "4 - 5"},
    {"7", "Base de cálculo das atividades incentivadas", "L", ""},
    {"93", "ADIÇÕES DE ATIVIDADE RURAL", "R", ""},
    {"93.01", "Adições da atividade rural", "A", ""},
    {"94", "EXCLUSÕES DE ATIVIDADE RURAL", "R", ""},
    {"94.01", "Exclusões da atividade rural", "E", ""},
};

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// Carries the database, the year and the running row numbers through the steps. The numbers start
// from nothing in each instance, so run() is meant to be called once.
class Filler {
public:
    Filler(Database& db, int year) : m_db(db), m_year(year) {}

    // The order matters: adjustments() and profits() read the ledger stored by books(), and
    // sequences() saves counters that adjustments() has advanced.
    void run()
    {
        // The demo's books go in as every company's do: through the import of their ECD.
        books(QStringLiteral("01"));
        books(QStringLiteral("02"));
        tables(QStringLiteral("I"), kIrpj, int(std::size(kIrpj)));
        tables(QStringLiteral("C"), kCsll, int(std::size(kCsll)));
        adjustments();
        profits();
        partBRegister();
        sequences();
    }

private:
    // A date of the demo year in the numeric form that the date columns are written and compared
    // with here. The day must exist in that month.
    double day(int month, int d) const { return values::daysOf(QDate(m_year, month, d)); }

    void books(const QString& company)
    {
        QBuffer file;
        file.open(QIODevice::ReadWrite);
        DemoBooks::write(file, company, m_year);
        // Writing leaves the buffer's position at the end, so it goes back to the start for the
        // import to read the books from their first record.
        file.seek(0);
        EcdImport::Options options;
        options.company = company;
        options.fileName = QStringLiteral("ECD_exemplo.txt");
        EcdImport::run(m_db, file, options);
    }

    void tables(const QString& tax, const TableRow* rows, int count)
    {
        for (int i = 0; i < count; ++i) {
            const TableRow& r = rows[i];
            // DTFIM is bound as null, which leaves the line without an end date. An empty formula
            // is turned into null too, so a query can tell "no formula" with IS NULL.
            m_db.run(
                QStringLiteral("INSERT INTO TABELAPADRAO (IDTRIBUTO, LINHA, CDLANCAMENT, DSLANCAMENT, DTINICIO, DTFIM, "
                               "DSFORMULA, IDTIPOLANC) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {tax, double(i + 1), q(r.code), q(r.description), QStringLiteral("01/01/2014"), QVariant(),
                 q(r.formula).isEmpty() ? QVariant() : QVariant(q(r.formula)), q(r.kind)});
        }
    }

    // Last numbers given out for adjustments, their account lines and the ledger items linked to
    // those. Each is raised before use, so the first is 1; SEQUENCIA is not consulted, which means
    // that rows already holding these numbers would clash.
    double m_nrLalurA = 0;
    double m_nrConta = 0;
    double m_nrLanc = 0;

    // Stores one adjustment of company 01 and returns its number, by which account lines and Part
    // B are tied to it. The relation is '1' for a Part B account, '2' for accounting accounts, '3'
    // for both and '4' for neither. With '2' and '3' the amount is passed as 0 and filled in later
    // by accountLines(). An empty partB is stored as null.
    double adjustment(const QString& tax, int month, int dayOfMonth, const char* code, const char* description,
                      const char* kind, char relation, const char* history, double amount, const QString& partB)
    {
        const double nr = ++m_nrLalurA;
        m_db.run(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                                "IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {QStringLiteral("01"), day(month, dayOfMonth), q(code), q(description), q(kind),
                  QString(QLatin1Char(relation)), q(history), amount, partB.isEmpty() ? QVariant() : QVariant(partB),
                  tax, nr});
        return nr;
    }

    // One account line per account with every ledger item of that account in the months
    // given; the line's amount is the signed sum of its entries (debit negative).
    double accountLines(double nrLalurA, double date, const char* code, const QStringList& accounts, int fromMonth,
                        int toMonth)
    {
        double total = 0;
        for (const QString& account : accounts) {
            // Taken before the query, so an account without items in the period still gets its
            // line, with amount 0.
            const double nrConta = ++m_nrConta;
            const QString name =
                m_db.scalar(QStringLiteral("SELECT NMCONTCTBL FROM CONTCTBL WHERE CDEMPRESA = '01' AND CDCONTCTBL = ?"),
                            {account})
                    .toString();
            QVector<QVariantMap> items;
            // The period is half open and includes toMonth whole: months 1 to 3 give from 1
            // January up to, but not including, 1 April. Going to the first of the following month
            // avoids asking how long toMonth is, and works for December as well.
            Statement& qy =
                m_db.run(QStringLiteral("SELECT %1 FROM LANCCONTABIL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? "
                                        "AND DTLANCCONT >= ? AND DTLANCCONT < ? "
                                        "ORDER BY DTLANCCONT, NRLANCCONT, NRSEQLANC")
                             .arg(layouts::columnList(layouts::replicacao())),
                         {QStringLiteral("01"), account, day(fromMonth, 1),
                          values::daysOf(QDate(m_year, toMonth, 1).addMonths(1))});
            // The rows are copied out and the query is finished before the inserts below run on
            // the same database. They are needed twice: for the sum, which the account line must
            // have first, and for the linked items.
            while (qy.next()) {
                QVariantMap item;
                for (const auto& def : layouts::replicacao()) {
                    item.insert(def.name, qy.value(def.name));
                }
                items << item;
            }
            qy.finish();
            double sum = 0;
            for (const QVariantMap& item : items) {
                const double amount = item.value(QStringLiteral("VRLANCAMENT")).toDouble();
                sum += item.value(QStringLiteral("ID")).toString() == QLatin1String("DB") ? -amount : amount;
            }
            // Adding doubles leaves tiny remainders; rounding to cents removes them before the sum
            // is stored and its sign examined.
            sum = std::round(sum * 100.0) / 100.0;
            // The amount keeps its sign here, and ID repeats it as a letter: gifts of 300.00 and
            // 450.50, both debits, give -750.50 with D. A sum of zero gets C.
            m_db.run(QStringLiteral("INSERT INTO CONTASLANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, CDCONTCTBL, "
                                    "NMCONTCTBL, VRCDCONTCTBL, ID, NRSEQLALURA, NRSEQCONTLALURA) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("01"), date, q(code), account, name, sum,
                      sum < 0 ? QStringLiteral("D") : QStringLiteral("C"), nrLalurA, nrConta});
            const classlib::TFieldDefs& linked = layouts::lancCont();
            const QString insert = QStringLiteral("INSERT INTO LANCCONTLALUR (%1) VALUES (%2)")
                                       .arg(layouts::columnList(linked), layouts::placeholders(linked.size()));
            // Each item is a copy, so the two numbers can be added without touching the list.
            // NRSEQCONTLALURA ties the item to the account line inserted above.
            for (QVariantMap item : items) {
                item.insert(QStringLiteral("NRSEQCONTLALURA"), nrConta);
                item.insert(QStringLiteral("NRSEQLANCLALURA"), ++m_nrLanc);
                QVariantList binds;
                // Binds follow the order of the layout that also made the column list, so values
                // and columns stay in step. A column that the ledger query did not supply yields
                // an invalid QVariant, bound as null.
                for (const auto& def : linked) {
                    binds << item.value(def.name);
                }
                m_db.run(insert, binds);
            }
            total += sum;
        }
        // The adjustment's amount has no sign, unlike its lines: fines of -500.00 and donations of
        // -1200.00 make 1700.00. The accounts are added with their signs before that, so a credit
        // balance in one would reduce the total.
        const double amount = std::fabs(std::round(total * 100.0) / 100.0);
        // Replaces the 0 that the adjustment was inserted with, so the stored amount agrees with
        // its account lines.
        m_db.run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = ? WHERE NRSEQLALURA = ?"), {amount, nrLalurA});
        return amount;
    }

    // Makes eight adjustments for each tax, covering the four relations, so 16 in all. Each is
    // inserted first, then gets its account lines if it has accounting accounts, and goes to Part
    // B last if it has an account there.
    void adjustments()
    {
        PartB partB(m_db);
        const QString provisoes = QStringLiteral("2.1.1.02.0003");
        const QString prejuizos = QStringLiteral("2.3.1.01.0003");
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            const bool irpj = tax == QLatin1String("I");
            // 1 - Part B account only.
            double nr = adjustment(tax, 3, 31, "2.06", "Provisões não dedutíveis", "A", '1',
                                   "Provisão para contingências trabalhistas do trimestre", 17500.0, provisoes);
            // Only the number is handed over, so the adjustment has to be stored with its final
            // amount by now.
            partB.updateFromAdjustment(nr);
            nr = adjustment(tax, 6, 30, "3.01", "Reversão de provisões não dedutíveis", "E", '1',
                            "Reversão parcial de provisão trabalhista", 4200.0, provisoes);
            partB.updateFromAdjustment(nr);
            nr = adjustment(tax, 12, 31, "5.01",
                            irpj ? "Compensação de prejuízos fiscais de períodos anteriores"
                                 : "Compensação de base de cálculo negativa de períodos anteriores",
                            "P", '1', "Compensação limitada a 30% do lucro ajustado", irpj ? 12000.0 : 9000.0,
                            prejuizos);
            partB.updateFromAdjustment(nr);
            // 2 - accounting accounts only.
            nr = adjustment(tax, 3, 31, "2.02", "Brindes", "A", '2', "Brindes distribuídos no primeiro trimestre", 0,
                            {});
            // January to March, the quarter that ends on the date of the adjustment. The code is
            // given again because the account line carries it as well.
            accountLines(nr, day(3, 31), "2.02", {QStringLiteral("4.1.1.01.0004")}, 1, 3);
            nr = adjustment(tax, 6, 30, "2.05",
                            irpj ? "Despesas com alimentação de sócios, acionistas e administradores"
                                 : "Despesas com alimentação de sócios",
                            "A", '2', "Alimentação de sócios - primeiro semestre", 0, {});
            accountLines(nr, day(6, 30), "2.05", {QStringLiteral("4.1.1.01.0007")}, 1, 6);
            // 3 - both.
            nr = adjustment(tax, 6, 30, "2.03",
                            irpj ? "Multas por infrações fiscais de natureza não tributária" : "Multas não dedutíveis",
                            "A", '3', "Multas de trânsito e doações do semestre", 0, QStringLiteral("4.1.1.01.0005"));
            // Two accounts give two lines under one adjustment. Only April to June is taken, while
            // the food expenses above cover the whole half-year.
            accountLines(nr, day(6, 30), "2.03", {QStringLiteral("4.1.1.01.0005"), QStringLiteral("4.1.1.01.0006")}, 4,
                         6);
            // Must follow accountLines(): until then the stored amount is 0, and Part B would be
            // updated from that.
            partB.updateFromAdjustment(nr);
            // 4 - no relationship.
            adjustment(tax, 9, 30, "3.02", "Dividendos recebidos", "E", '4', "Dividendos recebidos de controlada",
                       8750.0, {});
            // The code depends on the tax because the two standard tables number this line
            // differently.
            adjustment(tax, 12, 31, irpj ? "2.12" : "2.11", "Outras adições", "A", '4',
                       "Ajuste de exercícios anteriores", 1234.56, {});
        }
    }

    // Company 01's books close once a year: the ECD gives the year's accounting profit; each
    // quarter's is typed, the ledger's result of the quarter (revenues less expenses).
    void profits()
    {
        const QString sql = QStringLiteral(
            "INSERT INTO LUCROCONTABIL (CDEMPRESA, NRANO, IDPERIODO, IDTRIBUTO, VRLUCRO) VALUES (?, ?, ?, ?, ?)");
        // Quarter index 0 to 3, and inside the loop the name hides the helper q(). Index 1 starts
        // in month 4, covers 1 April up to 1 July exclusive and is stored as T02.
        for (int q = 0; q < 4; ++q) {
            // Credits count as positive and debits as negative, so revenues (group 3) less
            // expenses (group 4) give a profit above zero and a loss below it. The demo ledger has
            // no closing entries, which would otherwise cancel the last quarter's result.
            const QVariant result = m_db.scalar(
                QStringLiteral("SELECT SUM(CASE ID WHEN 'CR' THEN VRLANCAMENT ELSE -VRLANCAMENT END) FROM LANCCONTABIL "
                               "WHERE CDEMPRESA = '01' AND (CDCONTCTBL LIKE '3%' OR CDCONTCTBL LIKE '4%') "
                               "AND DTLANCCONT >= ? AND DTLANCCONT < ?"),
                {day(3 * q + 1, 1), values::daysOf(QDate(m_year, 3 * q + 1, 1).addMonths(3))});
            const double profit = std::round(result.toDouble() * 100.0) / 100.0;
            // One accounting profit serves both taxes, as the adjustments that set them apart are
            // kept elsewhere.
            for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
                m_db.run(sql, {QStringLiteral("01"), m_year, QStringLiteral("T0%1").arg(q + 1), tax, profit});
            }
        }
    }

    // The Part B register of company 01: a tax loss carried forward, a provision added back
    // that is excluded as it reverses, an incentive excluded earlier that is added back later,
    // and the account of the fines. The standard codes are the demo's own, not the revenue's.
    void partBRegister()
    {
        const QString company = QStringLiteral("01");
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            const bool irpj = tax == QLatin1String("I");
            demopartb::account(m_db, company, QStringLiteral("2.3.1.01.0003"), tax,
                               irpj ? q("Prejuízos fiscais de períodos anteriores")
                                    : q("Base de cálculo negativa da CSLL de períodos anteriores"),
                               QDate(m_year - 3, 12, 31), irpj ? QStringLiteral("DEMO01") : QStringLiteral("DEMO11"));
            demopartb::opening(m_db, company, QStringLiteral("2.3.1.01.0003"), tax, m_year, irpj ? 50000.0 : 45000.0,
                               QStringLiteral("D"));
            demopartb::account(m_db, company, QStringLiteral("2.1.1.02.0003"), tax,
                               q("Provisões para contingências trabalhistas a excluir"), QDate(m_year - 1, 12, 31),
                               irpj ? QStringLiteral("DEMO02") : QStringLiteral("DEMO12"));
            demopartb::opening(m_db, company, QStringLiteral("2.1.1.02.0003"), tax, m_year, 6000.0,
                               QStringLiteral("D"));
            demopartb::account(m_db, company, QStringLiteral("4.1.1.01.0005"), tax, q("Multas indedutíveis (controle)"),
                               QDate(m_year, 12, 31), irpj ? QStringLiteral("DEMO03") : QStringLiteral("DEMO13"));
            // The fines start the year at zero, so their balance comes from the year's own
            // movements.
            demopartb::opening(m_db, company, QStringLiteral("4.1.1.01.0005"), tax, m_year, 0.0, QStringLiteral("D"));
        }
        demopartb::account(m_db, company, QStringLiteral("1.2.1.01.0004"), QStringLiteral("I"),
                           q("Depreciação acelerada incentivada a adicionar"), QDate(m_year - 2, 12, 31),
                           QStringLiteral("DEMO04"));
        demopartb::opening(m_db, company, QStringLiteral("1.2.1.01.0004"), QStringLiteral("I"), m_year, 9500.0,
                           QStringLiteral("C"));
    }

    // Runs last, when the counters are final: NRSEQLALURA ends at 16 and NRSEQCONTLALURA at 8,
    // from four account lines for each tax. Numbers drawn from SEQUENCIA afterwards can then
    // continue behind the demo's rows.
    void sequences()
    {
        // An UPDATE changes only rows that exist, so the three names must already be in SEQUENCIA.
        const QString sql = QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = ?");
        m_db.run(sql, {m_nrLalurA, QStringLiteral("NRSEQLALURA")});
        m_db.run(sql, {m_nrConta, QStringLiteral("NRSEQCONTLALURA")});
        m_db.run(sql, {m_nrLanc, QStringLiteral("NRSEQLANCLALURA")});
    }

    Database& m_db;
    int m_year;
};

} // namespace

// Commits only after the whole run has returned; an exception from any step skips the commit, so a
// half-filled demo is not made permanent.
void DemoData::fill(Database& db, int year)
{
    Transaction t(db, true);
    Filler(db, year).run();
    t.commit();
}

} // namespace server

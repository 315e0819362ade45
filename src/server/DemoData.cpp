#include "DemoData.h"

#include "Database.h"
#include "Layouts.h"
#include "PartB.h"
#include "Values.h"

#include <QLocale>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>
#include <cmath>

namespace server {

namespace {

struct Account {
    const char* code;
    const char* name;
};

// Synthetic accounts first at each level; analytic accounts have the full picture 9.9.9.99.9999.
const Account kChart[] = {
    {"1", "Ativo"},
    {"1.1", "Ativo Circulante"},
    {"1.1.1", "Disponibilidades"},
    {"1.1.1.01", "Caixa e Bancos"},
    {"1.1.1.01.0001", "Caixa Geral"},
    {"1.1.1.01.0002", "Banco do Brasil - Conta Movimento"},
    {"1.1.1.01.0003", "Banco Itaú - Conta Movimento"},
    {"1.1.1.01.0004", "Aplicações de Liquidez Imediata"},
    {"1.1.2", "Créditos"},
    {"1.1.2.01", "Clientes"},
    {"1.1.2.01.0001", "Clientes Nacionais"},
    {"1.1.2.01.0002", "Duplicatas a Receber"},
    {"1.1.2.01.0003", "(-) Perdas Estimadas com Clientes"},
    {"1.1.2.02", "Tributos a Recuperar"},
    {"1.1.2.02.0001", "ICMS a Recuperar"},
    {"1.1.2.02.0002", "PIS a Recuperar"},
    {"1.1.2.02.0003", "COFINS a Recuperar"},
    {"1.1.2.02.0004", "IRPJ a Compensar"},
    {"1.1.3", "Estoques"},
    {"1.1.3.01", "Mercadorias"},
    {"1.1.3.01.0001", "Mercadorias para Revenda"},
    {"1.1.3.01.0002", "Materiais de Consumo"},
    {"1.2", "Ativo Não Circulante"},
    {"1.2.1", "Imobilizado"},
    {"1.2.1.01", "Bens em Operação"},
    {"1.2.1.01.0001", "Máquinas e Equipamentos"},
    {"1.2.1.01.0002", "Veículos"},
    {"1.2.1.01.0003", "Móveis e Utensílios"},
    {"1.2.1.01.0004", "(-) Depreciação Acumulada"},
    {"2", "Passivo"},
    {"2.1", "Passivo Circulante"},
    {"2.1.1", "Obrigações de Curto Prazo"},
    {"2.1.1.01", "Fornecedores"},
    {"2.1.1.01.0001", "Fornecedores Nacionais"},
    {"2.1.1.02", "Obrigações Trabalhistas"},
    {"2.1.1.02.0001", "Salários a Pagar"},
    {"2.1.1.02.0002", "INSS a Recolher"},
    {"2.1.1.02.0003", "FGTS a Recolher"},
    {"2.1.1.03", "Obrigações Tributárias"},
    {"2.1.1.03.0001", "IRPJ a Recolher"},
    {"2.1.1.03.0002", "CSLL a Recolher"},
    {"2.1.1.03.0003", "ICMS a Recolher"},
    {"2.3", "Patrimônio Líquido"},
    {"2.3.1", "Capital e Reservas"},
    {"2.3.1.01", "Capital Social"},
    {"2.3.1.01.0001", "Capital Social Subscrito"},
    {"2.3.1.01.0002", "Reserva Legal"},
    {"2.3.1.01.0003", "Lucros ou Prejuízos Acumulados"},
    {"3", "Receitas"},
    {"3.1", "Receita Operacional"},
    {"3.1.1", "Receita Bruta"},
    {"3.1.1.01", "Vendas e Serviços"},
    {"3.1.1.01.0001", "Receita de Vendas de Mercadorias"},
    {"3.1.1.01.0002", "Receita de Prestação de Serviços"},
    {"3.1.1.01.0003", "Receitas Financeiras"},
    {"3.1.1.01.0004", "Dividendos Recebidos"},
    {"3.1.1.01.0005", "Reversão de Provisões"},
    {"4", "Despesas"},
    {"4.1", "Despesas Operacionais"},
    {"4.1.1", "Despesas Administrativas"},
    {"4.1.1.01", "Despesas Gerais"},
    {"4.1.1.01.0001", "Salários e Ordenados"},
    {"4.1.1.01.0002", "Aluguéis"},
    {"4.1.1.01.0003", "Energia Elétrica"},
    {"4.1.1.01.0004", "Brindes"},
    {"4.1.1.01.0005", "Multas de Trânsito"},
    {"4.1.1.01.0006", "Doações e Patrocínios"},
    {"4.1.1.01.0007", "Alimentação de Sócios"},
    {"4.1.1.01.0008", "Depreciação"},
    {"4.1.1.01.0009", "Provisões Indedutíveis"},
    {"4.1.1.01.0010", "Juros Pagos"},
    {"4.1.1.01.0011", "Custo das Mercadorias Vendidas"},
    {"4.1.1.01.0012", "Serviços de Terceiros"},
};

struct Template {
    const char* debit;
    const char* credit;
    const char* history;
    double low;
    double high;
    int weight;
};

const Template kTemplates[] = {
    {"1.1.1.01.0001", "3.1.1.01.0001", "Venda de mercadorias à vista conforme NF", 150, 4800, 6},
    {"1.1.2.01.0001", "3.1.1.01.0001", "Venda de mercadorias a prazo conforme NF", 900, 15000, 5},
    {"1.1.1.01.0002", "1.1.2.01.0001", "Recebimento de clientes - duplicata", 900, 12000, 4},
    {"1.1.3.01.0001", "2.1.1.01.0001", "Compra de mercadorias para revenda conforme NF", 700, 9000, 3},
    {"2.1.1.01.0001", "1.1.1.01.0002", "Pagamento a fornecedor - título", 700, 9000, 3},
    {"4.1.1.01.0003", "1.1.1.01.0001", "Conta de energia elétrica do mês", 380, 1900, 1},
    {"4.1.1.01.0004", "1.1.1.01.0001", "Aquisição de brindes para distribuição a clientes", 80, 1400, 2},
    {"4.1.1.01.0005", "1.1.1.01.0001", "Pagamento de multa de trânsito - veículo da empresa", 90, 880, 1},
    {"4.1.1.01.0006", "1.1.1.01.0003", "Doação a entidade beneficente", 300, 5000, 1},
    {"4.1.1.01.0007", "1.1.1.01.0001", "Despesas com alimentação dos sócios", 40, 620, 2},
    {"4.1.1.01.0012", "1.1.1.01.0003", "Serviços de terceiros - manutenção", 250, 3800, 2},
    {"1.1.1.01.0004", "3.1.1.01.0003", "Rendimento de aplicação financeira", 60, 900, 1},
    {"4.1.1.01.0010", "1.1.1.01.0002", "Juros pagos sobre atraso de título", 20, 450, 1},
};

// Deterministic generator, so two demo databases of the same year are identical.
class Lcg {
public:
    explicit Lcg(quint32 seed) : m_state(seed) {}
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }
    double amount(double low, double high)
    {
        const double x = low + (high - low) * (next() % 100000) / 100000.0;
        return std::round(x * 100.0) / 100.0;
    }

private:
    quint32 m_state;
};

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

class Filler {
public:
    Filler(Database& db, int year) : m_db(db), m_year(year) {}

    void run()
    {
        companies();
        chart();
        ledger(QStringLiteral("01"), 20240101u, 9);
        ledger(QStringLiteral("02"), 777u, 7);
        tables(QStringLiteral("I"), kIrpj, int(std::size(kIrpj)));
        tables(QStringLiteral("C"), kCsll, int(std::size(kCsll)));
        adjustments();
        profits();
        sequences();
    }

private:
    double day(int month, int d) const { return values::daysOf(QDate(m_year, month, d)); }

    void companies()
    {
        const QString sql = QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES (?, ?)");
        m_db.run(sql, {QStringLiteral("01"), q("Empresa Demonstração Ltda.")});
        m_db.run(sql, {QStringLiteral("02"), q("Comércio Exemplo S.A.")});
    }

    void chart()
    {
        for (const Account& a : kChart) {
            const QString code = q(a.code);
            const int level = int(code.count(QLatin1Char('.'))) + 1;
            const bool analytic = level == 5;
            m_db.run(
                QStringLiteral("INSERT INTO CONTCTBL (CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, IDTIPOCONT, IDCONTCCUS, "
                               "IDTIPOCOME) VALUES (?, ?, ?, ?, ?, ?)"),
                {code, q(a.name), QString::number(level), analytic ? QStringLiteral("A") : QStringLiteral("S"),
                 QStringLiteral("N"), QStringLiteral("N")});
        }
    }

    void item(const QString& company, const QString& number, int seq, double date, const QString& account,
              const QString& history, double amount, const char* side)
    {
        m_db.run(QStringLiteral("INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, "
                                "DSHISTLANC, VRLANCAMENT, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {company, number, QString::number(seq), date, account, history, amount, QString::fromLatin1(side)});
    }

    void ledger(const QString& company, quint32 seed, int perDay)
    {
        Lcg rnd(seed);
        int totalWeight = 0;
        for (const Template& t : kTemplates) {
            totalWeight += t.weight;
        }
        int serial = 0;
        auto nextNumber = [&] { return QStringLiteral("%1").arg(++serial, 6, 10, QLatin1Char('0')); };
        for (QDate d(m_year, 1, 1); d.year() == m_year; d = d.addDays(1)) {
            if (d.dayOfWeek() >= 6) {
                continue;
            }
            const double when = values::daysOf(d);
            const int count = 2 + rnd.below(perDay - 1);
            for (int i = 0; i < count; ++i) {
                int pick = rnd.below(totalWeight);
                const Template* t = kTemplates;
                while (pick >= t->weight) {
                    pick -= t->weight;
                    ++t;
                }
                const double amount = rnd.amount(t->low, t->high);
                const QString number = nextNumber();
                const QString history = QStringLiteral("%1 %2").arg(q(t->history)).arg(1000 + rnd.below(9000));
                item(company, number, 1, when, q(t->debit), history, amount, "DB");
                item(company, number, 2, when, q(t->credit), history, amount, "CR");
            }
            QDate nextWorkday = d.addDays(1);
            while (nextWorkday.dayOfWeek() >= 6) {
                nextWorkday = nextWorkday.addDays(1);
            }
            if (nextWorkday.month() != d.month()) {
                monthEnd(company, nextNumber, when, d);
            }
        }
    }

    template <typename Next>
    void monthEnd(const QString& company, Next& nextNumber, double when, const QDate& d)
    {
        const QString month = QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(d.month());
        // Payroll: three items that balance.
        const double gross = 18500.0 + 250.0 * d.month();
        const double inss = std::round(gross * 0.11 * 100.0) / 100.0;
        QString number = nextNumber();
        const QString payroll = QStringLiteral("Folha de pagamento de %1").arg(month);
        item(company, number, 1, when, QStringLiteral("4.1.1.01.0001"), payroll, gross, "DB");
        item(company, number, 2, when, QStringLiteral("2.1.1.02.0001"), payroll, gross - inss, "CR");
        item(company, number, 3, when, QStringLiteral("2.1.1.02.0002"), payroll, inss, "CR");
        number = nextNumber();
        const QString depreciation = QStringLiteral("Depreciação do mês de %1").arg(month);
        item(company, number, 1, when, QStringLiteral("4.1.1.01.0008"), depreciation, 2350.0, "DB");
        item(company, number, 2, when, QStringLiteral("1.2.1.01.0004"), depreciation, 2350.0, "CR");
        number = nextNumber();
        const QString rent = QStringLiteral("Aluguel do mês de %1").arg(month);
        item(company, number, 1, when, QStringLiteral("4.1.1.01.0002"), rent, 6200.0, "DB");
        item(company, number, 2, when, QStringLiteral("1.1.1.01.0003"), rent, 6200.0, "CR");
        if (d.month() % 3 == 0) {
            number = nextNumber();
            const QString provision = QStringLiteral("Provisão para contingências trabalhistas - %1").arg(month);
            item(company, number, 1, when, QStringLiteral("4.1.1.01.0009"), provision, 4000.0 + 500.0 * d.month(),
                 "DB");
            item(company, number, 2, when, QStringLiteral("2.1.1.02.0003"), provision, 4000.0 + 500.0 * d.month(),
                 "CR");
        }
    }

    void tables(const QString& tax, const TableRow* rows, int count)
    {
        for (int i = 0; i < count; ++i) {
            const TableRow& r = rows[i];
            m_db.run(
                QStringLiteral("INSERT INTO TABELAPADRAO (IDTRIBUTO, LINHA, CDLANCAMENT, DSLANCAMENT, DTINICIO, DTFIM, "
                               "DSFORMULA, IDTIPOLANC) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {tax, double(i + 1), q(r.code), q(r.description), QStringLiteral("01/01/2014"), QVariant(),
                 q(r.formula).isEmpty() ? QVariant() : QVariant(q(r.formula)), q(r.kind)});
        }
    }

    double m_nrLalurA = 0;
    double m_nrConta = 0;
    double m_nrLanc = 0;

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
            const double nrConta = ++m_nrConta;
            const QString name =
                m_db.scalar(QStringLiteral("SELECT NMCONTCTBL FROM CONTCTBL WHERE CDCONTCTBL = ?"), {account})
                    .toString();
            QVector<QVariantMap> items;
            QSqlQuery& qy =
                m_db.run(QStringLiteral("SELECT %1 FROM LANCCONTABIL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? "
                                        "AND DTLANCCONT >= ? AND DTLANCCONT < ? "
                                        "ORDER BY DTLANCCONT, NRLANCCONT, NRSEQLANC")
                             .arg(layouts::columnList(layouts::replicacao())),
                         {QStringLiteral("01"), account, day(fromMonth, 1),
                          values::daysOf(QDate(m_year, toMonth, 1).addMonths(1))});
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
            sum = std::round(sum * 100.0) / 100.0;
            m_db.run(QStringLiteral("INSERT INTO CONTASLANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, CDCONTCTBL, "
                                    "NMCONTCTBL, VRCDCONTCTBL, ID, NRSEQLALURA, NRSEQCONTLALURA) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("01"), date, q(code), account, name, sum,
                      sum < 0 ? QStringLiteral("D") : QStringLiteral("C"), nrLalurA, nrConta});
            const classlib::TFieldDefs& linked = layouts::lancCont();
            const QString insert = QStringLiteral("INSERT INTO LANCCONTLALUR (%1) VALUES (%2)")
                                       .arg(layouts::columnList(linked), layouts::placeholders(linked.size()));
            for (QVariantMap item : items) {
                item.insert(QStringLiteral("NRSEQCONTLALURA"), nrConta);
                item.insert(QStringLiteral("NRSEQLANCLALURA"), ++m_nrLanc);
                QVariantList binds;
                for (const auto& def : linked) {
                    binds << item.value(def.name);
                }
                m_db.run(insert, binds);
            }
            total += sum;
        }
        const double amount = std::fabs(std::round(total * 100.0) / 100.0);
        m_db.run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = ? WHERE NRSEQLALURA = ?"), {amount, nrLalurA});
        return amount;
    }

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
            accountLines(nr, day(6, 30), "2.03", {QStringLiteral("4.1.1.01.0005"), QStringLiteral("4.1.1.01.0006")}, 4,
                         6);
            partB.updateFromAdjustment(nr);
            // 4 - no relationship.
            adjustment(tax, 9, 30, "3.02", "Dividendos recebidos", "E", '4', "Dividendos recebidos de controlada",
                       8750.0, {});
            adjustment(tax, 12, 31, irpj ? "2.12" : "2.11", "Outras adições", "A", '4',
                       "Ajuste de exercícios anteriores", 1234.56, {});
        }
    }

    // The accounting profit of company 01 typed per quarter and for the year (no ECD in the demo).
    void profits()
    {
        static const double quarters[] = {150000.00, 98500.00, 120250.40, 210000.00};
        const QString sql = QStringLiteral(
            "INSERT INTO LUCROCONTABIL (CDEMPRESA, NRANO, IDPERIODO, IDTRIBUTO, VRLUCRO) VALUES (?, ?, ?, ?, ?)");
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            double year = 0;
            for (int q = 0; q < 4; ++q) {
                m_db.run(sql, {QStringLiteral("01"), m_year, QStringLiteral("T0%1").arg(q + 1), tax, quarters[q]});
                year += quarters[q];
            }
            m_db.run(sql, {QStringLiteral("01"), m_year, QStringLiteral("A00"), tax, std::round(year * 100.0) / 100.0});
        }
    }

    void sequences()
    {
        const QString sql = QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = ?");
        m_db.run(sql, {m_nrLalurA, QStringLiteral("NRSEQLALURA")});
        m_db.run(sql, {m_nrConta, QStringLiteral("NRSEQCONTLALURA")});
        m_db.run(sql, {m_nrLanc, QStringLiteral("NRSEQLANCLALURA")});
    }

    Database& m_db;
    int m_year;
};

} // namespace

void DemoData::fill(Database& db, int year)
{
    Transaction t(db, true);
    Filler(db, year).run();
    t.commit();
}

} // namespace server

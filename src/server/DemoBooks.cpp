/*
 * Builds a year of invented bookkeeping for a demo company and writes it out as ECD records. A
 * seeded generator drives a ledger class that walks the calendar and produces balanced debit and
 * credit items. The writer derives the monthly balances and the entries from that one list, and
 * the result balances from the last monthly ones. The items of an entry must stay side by side in
 * the list, because entries are told apart by a change of number. Amounts become whole cents as
 * they enter the list, so sums are exact.
 */
#include "DemoBooks.h"

#include "EcdWriter.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QVector>
#include <cmath>

namespace server {

namespace {

// One line of the chart. Level and parent are not stored, since write() derives both from the dots
// in the code; a new line therefore needs its parent in the chart as well.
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

// A kind of everyday entry: one amount, drawn between low and high, is debited to one account and
// credited to the other. The weight is its share of the draws, relative to the sum of the weights.
struct Template {
    const char* debit;
    const char* credit;
    const char* history;
    double low;
    double high;
    int weight;
};

// The weights add up to 32, so a cash sale with weight 6 comes up in about 6 of 32 draws. Both
// codes must be in kChart: write() lists balances by walking the chart, so an account missing
// there would have entries but no balance.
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
    // The seed alone fixes the whole sequence, so one more or one fewer draw anywhere shifts all
    // the draws after it.
    explicit Lcg(quint32 seed) : m_state(seed) {}
    quint32 next()
    {
        // Unsigned 32-bit arithmetic wraps modulo 2^32, which serves as the generator's modulus. A
        // wider type would give another sequence.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, so the lowest eight are
        // dropped and 24 bits are returned.
        return m_state >> 8;
    }
    // Gives 0 to n - 1; n must be at least 1, since a remainder by zero is undefined.
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }
    double amount(double low, double high)
    {
        // Cuts the range into 100000 steps: between 150 and 4800, a remainder of 50000 gives
        // 2475.00.
        const double x = low + (high - low) * (next() % 100000) / 100000.0;
        return std::round(x * 100.0) / 100.0;
    }

private:
    quint32 m_state;
};

// The literals hold accented letters in UTF-8; read as Latin-1, each of those letters would become
// two characters.
QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// One side of an entry. Items with the same number form the entry; the amount is positive on both
// sides and the debit flag gives the direction.
struct Item {
    QString number;
    int seq;
    QDate date;
    QString account;
    QString history;
    ecd::Cents amount;
    bool debit;
};

ecd::Cents cents(double v)
{
    // Rounds instead of truncating, because few decimal amounts are exact in binary: 0.29 * 100
    // comes out just below 29, and a plain cast would lose a cent.
    return ecd::Cents(std::llround(v * 100.0));
}

// The year's ledger as the demo has always had it: entries on working days, month-end payroll,
// depreciation, rent and quarterly provisions.
class Ledger {
public:
    // perDay is the highest number of everyday entries on a working day. It must be at least 2, as
    // items() draws below perDay - 1.
    Ledger(int year, quint32 seed, int perDay) : m_year(year), m_rnd(seed), m_perDay(perDay) {}

    // Appends to m_items and carries on with the serial number and the generator's state, so an
    // instance is good for one call; a second would add another year's items behind the first.
    QVector<Item> items()
    {
        int totalWeight = 0;
        for (const Template& t : kTemplates) {
            totalWeight += t.weight;
        }
        // Runs until the date leaves the year, so leap years need no special case. Days 6 and 7
        // are Saturday and Sunday; holidays are not considered, so 1 January has entries when it
        // is a weekday.
        for (QDate d(m_year, 1, 1); d.year() == m_year; d = d.addDays(1)) {
            if (d.dayOfWeek() >= 6) {
                continue;
            }
            // With perDay 9, below(8) gives 0 to 7, hence 2 to 9 entries a day.
            const int count = 2 + m_rnd.below(m_perDay - 1);
            for (int i = 0; i < count; ++i) {
                int pick = m_rnd.below(totalWeight);
                const Template* t = kTemplates;
                // Walks the weights until the draw falls inside one: 13 passes the first template
                // (less 6 leaves 7) and the second (less 5 leaves 2) and stops at the third, whose
                // weight is 4. The draw is below the total weight, so the walk cannot leave the
                // table.
                while (pick >= t->weight) {
                    pick -= t->weight;
                    ++t;
                }
                // Drawn once and used for both sides, which is what keeps the entry balanced.
                const double amount = m_rnd.amount(t->low, t->high);
                const QString number = nextNumber();
                const QString history = QStringLiteral("%1 %2").arg(q(t->history)).arg(1000 + m_rnd.below(9000));
                item(number, 1, d, q(t->debit), history, amount, true);
                item(number, 2, d, q(t->credit), history, amount, false);
            }
            // Finds the next weekday to tell whether d is the month's last working day. If the
            // 31st is a Sunday, Friday the 29th finds Monday the 1st and gets the month-end
            // entries. At the end of December the next weekday lies in January, so that month gets
            // them too.
            QDate nextWorkday = d.addDays(1);
            while (nextWorkday.dayOfWeek() >= 6) {
                nextWorkday = nextWorkday.addDays(1);
            }
            if (nextWorkday.month() != d.month()) {
                monthEnd(d);
            }
        }
        return m_items;
    }

private:
    // Six digits with leading zeros, from 000001. Everyday and month-end entries share the
    // counter, so two entries of a ledger do not get the same number.
    QString nextNumber() { return QStringLiteral("%1").arg(++m_serial, 6, 10, QLatin1Char('0')); }

    void item(const QString& number, int seq, const QDate& d, const QString& account, const QString& history,
              double amount, bool debit)
    {
        m_items.append({number, seq, d, account, history, cents(amount), debit});
    }

    void monthEnd(const QDate& d)
    {
        // The locale is named outright, so the month names do not follow the settings of the
        // machine.
        const QString month = QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(d.month());
        // Payroll: three items that balance.
        const double gross = 18500.0 + 250.0 * d.month();
        // Rounded before it is subtracted, so that net pay and contribution add up to the gross.
        // For January the gross is 18750.00, 11% of it 2062.50 and the net 16687.50.
        const double inss = std::round(gross * 0.11 * 100.0) / 100.0;
        QString number = nextNumber();
        const QString payroll = QStringLiteral("Folha de pagamento de %1").arg(month);
        item(number, 1, d, QStringLiteral("4.1.1.01.0001"), payroll, gross, true);
        item(number, 2, d, QStringLiteral("2.1.1.02.0001"), payroll, gross - inss, false);
        item(number, 3, d, QStringLiteral("2.1.1.02.0002"), payroll, inss, false);
        number = nextNumber();
        const QString depreciation = QStringLiteral("Depreciação do mês de %1").arg(month);
        item(number, 1, d, QStringLiteral("4.1.1.01.0008"), depreciation, 2350.0, true);
        item(number, 2, d, QStringLiteral("1.2.1.01.0004"), depreciation, 2350.0, false);
        number = nextNumber();
        const QString rent = QStringLiteral("Aluguel do mês de %1").arg(month);
        item(number, 1, d, QStringLiteral("4.1.1.01.0002"), rent, 6200.0, true);
        item(number, 2, d, QStringLiteral("1.1.1.01.0003"), rent, 6200.0, false);
        // Quarter ends also get a provision that grows with the month: 5500.00 in March, 7000.00
        // in June, 10000.00 in December.
        if (d.month() % 3 == 0) {
            number = nextNumber();
            const QString provision = QStringLiteral("Provisão para contingências trabalhistas - %1").arg(month);
            item(number, 1, d, QStringLiteral("4.1.1.01.0009"), provision, 4000.0 + 500.0 * d.month(), true);
            item(number, 2, d, QStringLiteral("2.1.1.02.0003"), provision, 4000.0 + 500.0 * d.month(), false);
        }
    }

    int m_year;
    Lcg m_rnd;
    int m_perDay;
    int m_serial = 0;
    QVector<Item> m_items;
};

// 2.3 is tested before the rest of group 2, since the wider test would catch it too. Whatever
// starts with neither 1 nor 2 gets 04, which in this chart means groups 3 and 4.
QString natureOf(const QString& code)
{
    if (code.startsWith(QLatin1Char('1'))) {
        return QStringLiteral("01");
    }
    if (code.startsWith(QLatin1String("2.3"))) {
        return QStringLiteral("03");
    }
    if (code.startsWith(QLatin1Char('2'))) {
        return QStringLiteral("02");
    }
    return QStringLiteral("04");
}

// Takes a balance with debits positive; zero counts as D.
QString side(ecd::Cents signedDebit)
{
    return signedDebit >= 0 ? QStringLiteral("D") : QStringLiteral("C");
}

} // namespace

void DemoBooks::write(QIODevice& out, const QString& company, int year)
{
    // A company other than 01 gets the second set of seed, name and CNPJ, so a third demo company
    // would need a case of its own here.
    const bool first = company == QLatin1String("01");
    const QVector<Item> items = first ? Ledger(year, 20240101u, 9).items() : Ledger(year, 777u, 7).items();
    const QString name = first ? q("Empresa Demonstração Ltda.") : q("Comércio Exemplo S.A.");
    const QString cnpj = first ? QStringLiteral("11222333000181") : QStringLiteral("22333444000181");
    const QDate start(year, 1, 1);
    const QDate end(year, 12, 31);
    using W = ecd::EcdWriter;
    W w(out);
    // Fields go by position: the empty strings hold the places of blank fields, and dropping one
    // would shift those behind it.
    w.record(QStringLiteral("0000"), {QStringLiteral("LECD"),
                                      W::date(start),
                                      W::date(end),
                                      name,
                                      cnpj,
                                      QStringLiteral("SP"),
                                      QString(),
                                      QStringLiteral("3550308"),
                                      QString(),
                                      QString(),
                                      QStringLiteral("0"),
                                      QStringLiteral("1"),
                                      QStringLiteral("0"),
                                      QString(),
                                      QStringLiteral("0"),
                                      QStringLiteral("0"),
                                      QString(),
                                      QStringLiteral("N"),
                                      QStringLiteral("N"),
                                      QStringLiteral("0"),
                                      QStringLiteral("0"),
                                      QString()});
    w.record(QStringLiteral("0001"), {QStringLiteral("0")});
    w.record(QStringLiteral("I001"), {QStringLiteral("0")});
    w.record(QStringLiteral("I010"), {QStringLiteral("G"), QStringLiteral("9.00")});
    for (const Account& a : kChart) {
        const QString code = q(a.code);
        const int level = int(code.count(QLatin1Char('.'))) + 1;
        const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
        w.record(QStringLiteral("I050"),
                 {W::date(start), natureOf(code), level == 5 ? QStringLiteral("A") : QStringLiteral("S"),
                  QString::number(level), code, dot < 0 ? QString() : code.left(dot), q(a.name)});
    }
    // Monthly balances of every analytic account that moved or holds a balance.
    QMap<QString, ecd::Cents> balance; // signed: debit positive
    for (int month = 1; month <= 12; ++month) {
        const QDate from(year, month, 1);
        const QDate to = from.addMonths(1).addDays(-1);
        // Debits in first, credits in second, gathered afresh for each month.
        QMap<QString, std::pair<ecd::Cents, ecd::Cents>> moved;
        for (const Item& i : items) {
            if (i.date.month() == month) {
                auto& m = moved[i.account];
                (i.debit ? m.first : m.second) += i.amount;
            }
        }
        w.record(QStringLiteral("I150"), {W::date(from), W::date(to)});
        for (const Account& a : kChart) {
            const QString code = q(a.code);
            // An account that has once moved stays in balance, so it is listed in the later months
            // too, even without movement or at zero.
            if (!balance.contains(code) && !moved.contains(code)) {
                continue;
            }
            // A missing key reads as zero, so an account opens its first month at 0. With an
            // opening of -500.00, debits of 200.00 and credits of 450.00 the closing is -750.00,
            // written as 750.00 with side C and carried on with its sign.
            const ecd::Cents opening = balance.value(code);
            const auto m = moved.value(code);
            const ecd::Cents closing = opening + m.first - m.second;
            balance[code] = closing;
            w.record(QStringLiteral("I155"),
                     {code, QString(), W::money(std::llabs(opening)), side(opening), W::money(m.first),
                      W::money(m.second), W::money(std::llabs(closing)), side(closing)});
        }
    }
    // Looks ahead for the end of the entry, because I200 carries the total and comes before its
    // I250 lines. Only debits are added, as the credits equal them: January's payroll totals
    // 18750.00, not twice that.
    for (int k = 0; k < items.size();) {
        const Item& head = items.at(k);
        int n = k;
        ecd::Cents total = 0;
        while (n < items.size() && items.at(n).number == head.number) {
            total += items.at(n).debit ? items.at(n).amount : 0;
            ++n;
        }
        w.record(QStringLiteral("I200"),
                 {head.number, W::date(head.date), W::money(total), QStringLiteral("N"), QString()});
        // Moves k on to the next entry, which is why the outer loop has no step of its own.
        for (; k < n; ++k) {
            const Item& i = items.at(k);
            w.record(QStringLiteral("I250"),
                     {i.account, QString(), W::money(i.amount), i.debit ? QStringLiteral("D") : QStringLiteral("C"),
                      QString(), QString(), i.history, QString()});
        }
    }
    // Result balances before closing, on the last day.
    w.record(QStringLiteral("I350"), {W::date(end)});
    // The ledger has no closing entries, so balance still holds the year's accumulated result of
    // each account. QMap iterates in key order, which sorts the records by account code; result
    // accounts that did not move do not appear.
    for (auto it = balance.cbegin(); it != balance.cend(); ++it) {
        if (natureOf(it.key()) == QLatin1String("04")) {
            w.record(QStringLiteral("I355"), {it.key(), QString(), W::money(std::llabs(it.value())), side(it.value())});
        }
    }
    w.finish();
}

} // namespace server

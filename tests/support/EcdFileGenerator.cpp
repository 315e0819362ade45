/*
 * Writes a made-up ECD bookkeeping file whose size, layout, encoding and line ends come from
 * EcdBooks. The months are walked twice, first for the monthly balances and then for the entries,
 * and both passes ask shapeOf() for the same amounts, so the balances agree with the ledger
 * without storing an entry. When a second device is given, each posting line also goes there as a
 * tab-separated row. Nothing is random: the same settings give the same books.
 */
#include "EcdFileGenerator.h"

#include "EcdReader.h"
#include "EcdWriter.h"

#include <QBuffer>
#include <QDate>
#include <QMap>
#include <QVector>

namespace {

struct Chart {
    const char* code;
    const char* parent;
    const char* nature;
    int level;
    bool analytic;
    const char* name;
};

// Parents stand before their children. An account that shapeOf() names must be here and analytic,
// or its movements would be missing from the balance records.
const Chart kChart[] = {
    {"1", "", "01", 1, false, "Ativo"},
    {"1.1", "1", "01", 2, false, "Ativo Circulante"},
    {"1.1.1", "1.1", "01", 3, false, "Disponível"},
    {"1.1.1.01", "1.1.1", "01", 4, true, "Caixa Econômica - Conta Corrente"},
    {"1.1.1.02", "1.1.1", "01", 4, true, "Aplicações Financeiras de Liquidez Imediata"},
    {"2", "", "02", 1, false, "Passivo"},
    {"2.1", "2", "02", 2, false, "Passivo Circulante"},
    {"2.1.1", "2.1", "02", 3, false, "Obrigações Tributárias"},
    {"2.1.1.01", "2.1.1", "02", 4, true, "Contribuições a Recolher"},
    {"2.3", "2", "03", 2, false, "Patrimônio Líquido"},
    {"2.3.1", "2.3", "03", 3, false, "Capital"},
    {"2.3.1.01", "2.3.1", "03", 4, true, "Capital Social Integralizado"},
    {"3", "", "04", 1, false, "Resultado"},
    {"3.1", "3", "04", 2, true, "Receita de Serviços Prestados"},
    {"3.2", "3", "04", 2, true, "Despesas com Alimentação e Lanches"},
};

// Entry k of a month: what it debits and credits and its amount; the same in both passes.
struct Shape {
    // The accounts must be codes from kChart; %1 in the history takes the number of the entry.
    const char* debit;
    const char* credit;
    ecd::Cents amount;
    const char* history;
};

Shape shapeOf(int month, int k)
{
    // Month 1 gives 1000 + 7919 = 8919 cents for k = 0 and 113648 for k = 1; the range is 1000 to
    // 500999. The 64-bit factors matter in large files, as k * 104729 leaves 32 bits from k =
    // 20506.
    const ecd::Cents amount = 1000 + ((qint64(month) * 7919 + qint64(k) * 104729) % 500000);
    switch (k % 3) {
    case 0:
        return {"1.1.1.01", "3.1", amount, "Prestação de serviço nº %1 (São Paulo)"};
    case 1:
        return {"3.2", "1.1.1.01", amount, "Refeição de funcionários - ação %1"};
    default:
        return {"1.1.1.02", "1.1.1.01", amount, "Aplicação financeira nº %1"};
    }
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

void writeEcd(QIODevice& out, const EcdBooks& books, QIODevice* rows, const QString& company)
{
    using W = ecd::EcdWriter;
    // The books start in January, so months must be 1 to 12: the loops below build a date from
    // each month number. With 3 months the end is 1 April less a day, 31 March.
    const QDate start(books.year, 1, 1);
    const QDate end = start.addMonths(books.months).addDays(-1);
    W w(out, books.utf8 ? W::Encoding::Utf8 : W::Encoding::Latin1, books.lineEnd);
    // One less than the field count, because the record name is passed to record() apart from the
    // list.
    const int n0000 = ecd::EcdReader::fieldCount(QStringLiteral("0000"), books.layout) - 1;
    QStringList head{QStringLiteral("LECD"),
                     W::date(start),
                     W::date(end),
                     books.name,
                     books.cnpj,
                     QStringLiteral("SP"),
                     QString(),
                     QStringLiteral("3550308"),
                     QString(),
                     QString()};
    // Later layouts have more fields in this record; the ones not set here are written empty.
    while (head.size() < n0000) {
        head << QString();
    }
    w.record(QStringLiteral("0000"), head);
    w.record(QStringLiteral("0001"), {QStringLiteral("0")});
    w.record(QStringLiteral("I001"), {QStringLiteral("0")});
    w.record(QStringLiteral("I010"), {QStringLiteral("G"), QStringLiteral("%1.00").arg(books.layout)});
    w.record(QStringLiteral("I075"), {QStringLiteral("H1"), u("Histórico padronizado de transferência")});
    for (const Chart& c : kChart) {
        w.record(QStringLiteral("I050"),
                 {W::date(start), u(c.nature), c.analytic ? QStringLiteral("A") : QStringLiteral("S"),
                  QString::number(c.level), u(c.code), u(c.parent), u(c.name)});
        if (c.analytic && QByteArray(c.nature) != "04") {
            const QString ref = QStringLiteral("1.01.01.%1").arg(QString::fromUtf8(c.code).right(2));
            // Up to layout 7 the record has one more field in front.
            if (books.layout <= 7) {
                w.record(QStringLiteral("I051"), {QStringLiteral("1"), QString(), ref});
            } else {
                w.record(QStringLiteral("I051"), {QString(), ref});
            }
        }
    }
    // Movements per month and account, computed from the same shapes the ledger is written from.
    const int credits = qMax(1, books.linesPerEntry - 1);
    // Runs on from month to month, while the movements below start again at zero in each.
    QMap<QString, ecd::Cents> balance;
    for (int m = 1; m <= books.months; ++m) {
        QMap<QString, std::pair<ecd::Cents, ecd::Cents>> moved;
        for (int k = 0; k < books.entriesPerMonth; ++k) {
            const Shape s = shapeOf(m, k);
            // An entry is one debit of the total against equal credits. With 4 lines and an amount
            // of 8919 there are 3 credits of 8919 and a debit of 26757, so both sides are equal.
            const ecd::Cents total = s.amount * credits;
            moved[u(s.debit)].first += total;
            moved[u(s.credit)].second += total;
        }
        const QDate from(books.year, m, 1);
        w.record(QStringLiteral("I150"), {W::date(from), W::date(from.addMonths(1).addDays(-1))});
        for (const Chart& c : kChart) {
            const QString code = u(c.code);
            if (!c.analytic) {
                continue;
            }
            // An account not seen before gives zero, so the first month opens with zero balances.
            const ecd::Cents opening = balance.value(code);
            const auto mv = moved.value(code);
            // Debit counts as positive. If 3.1 is credited with 8919 in the first month, it closes
            // at -8919, written as 8919 cents on side C.
            const ecd::Cents closing = opening + mv.first - mv.second;
            balance[code] = closing;
            // The amounts are written without a sign, so this letter carries it; zero is given
            // side D.
            auto side = [](ecd::Cents v) { return v >= 0 ? QStringLiteral("D") : QStringLiteral("C"); };
            w.record(QStringLiteral("I155"),
                     {code, QString(), W::money(std::llabs(opening)), side(opening), W::money(mv.first),
                      W::money(mv.second), W::money(std::llabs(closing)), side(closing)});
        }
    }
    // Rows carry dates as days since 30 December 1899: 1 January 2024 is 45292.
    const double epoch = double(QDate(1899, 12, 30).daysTo(start));
    for (int m = 1; m <= books.months; ++m) {
        const QDate first(books.year, m, 1);
        const int days = first.daysInMonth();
        for (int k = 0; k < books.entriesPerMonth; ++k) {
            const Shape s = shapeOf(m, k);
            // Entries are spread one per day and wrap at the end of the month: in January k = 31
            // falls on the 1st again.
            const QDate when = first.addDays(k % days);
            // The prefix, the month in two digits and a count from 1: the first entry of March
            // ends in 03-1. The count restarts each month, so the month keeps the numbers apart.
            const QString number =
                QStringLiteral("%1%2-%3").arg(books.entryPrefix).arg(m, 2, 10, QLatin1Char('0')).arg(k + 1);
            QStringList i200{number, W::date(when), W::money(s.amount * credits), QStringLiteral("N")};
            if (books.layout >= 7) {
                i200 << QString();
            }
            w.record(QStringLiteral("I200"), i200);
            const QString history = u(s.history).arg(k + 1);
            // Writes one posting line to the ledger and, if asked for, the matching row. The
            // ledger line has no place for seq; it goes into the row alone.
            auto line = [&](int seq, const char* account, ecd::Cents amount, bool debit) {
                // Every fifth entry takes its history from I075.
                const bool standard = k % 5 == 4;
                // Either the code H1 or the text is filled, never both. The row below gets the
                // full text in both cases, as if the code had been looked up.
                w.record(QStringLiteral("I250"),
                         {u(account), QString(), W::money(amount), debit ? QStringLiteral("D") : QStringLiteral("C"),
                          QString(), standard ? QStringLiteral("H1") : QString(), standard ? QString() : history,
                          QString()});
                if (rows) {
                    const double day = epoch + double(start.daysTo(when));
                    const QString row = QStringList{company,
                                                    number,
                                                    QString::number(seq),
                                                    QString::number(day, 'f', 0),
                                                    u(account),
                                                    standard ? u("Histórico padronizado de transferência") : history,
                                                    QString::number(double(amount) / 100.0, 'f', 2),
                                                    debit ? QStringLiteral("DB") : QStringLiteral("CR"),
                                                    QString()}
                                            .join(QLatin1Char('\t'));
                    rows->write(row.toUtf8() + '\n');
                }
            };
            line(1, s.debit, s.amount * credits, true);
            for (int c = 0; c < credits; ++c) {
                line(c + 2, s.credit, s.amount, false);
            }
        }
    }
    w.record(QStringLiteral("I350"), {W::date(end)});
    // The balances are still those left by the last month of the first pass; no closing entry has
    // reset the result accounts, so these are their totals for the whole period.
    for (const Chart& c : kChart) {
        if (c.analytic && QByteArray(c.nature) == "04") {
            const ecd::Cents v = balance.value(u(c.code));
            w.record(QStringLiteral("I355"), {u(c.code), QString(), W::money(std::llabs(v)),
                                              v >= 0 ? QStringLiteral("D") : QStringLiteral("C")});
        }
    }
    w.finish();
}

QByteArray ecdFile(const EcdBooks& books)
{
    // The buffer must be open for writing before writeEcd() uses it. No device for rows is passed,
    // so the ledger is what comes back.
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    writeEcd(b, books);
    return b.data();
}

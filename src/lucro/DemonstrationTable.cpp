/*
 * Turns the demonstrations of several periods into rows of ready-made texts, and those rows into
 * aligned plain text. build() keeps the periods, makes one heading for each, and adds rows through
 * a small helper that asks every period for its value, so each row has as many values as there are
 * periods. The first period decides the tax, the lines and their order. text() relies on that
 * shape: code, description, then one cell per period, matching the headings.
 */
#include "DemonstrationTable.h"

#include <functional>

namespace lucro {

QStringList demonstrationPeriods()
{
    return {QStringLiteral("A00"), QStringLiteral("T01"), QStringLiteral("T02"), QStringLiteral("T03"),
            QStringLiteral("T04")};
}

// Any id other than A00 is read as a letter followed by the quarter's number: "T03" gives "03",
// then 3, then "3º Trimestre".
QString DemonstrationTable::periodHeading(const QString& id)
{
    if (id == QLatin1String("A00")) {
        return QStringLiteral("Ano");
    }
    return QStringLiteral("%1º Trimestre").arg(id.mid(1).toInt());
}

// Formats by integer arithmetic, so no cent is lost. Negating in unsigned arithmetic also handles
// the smallest qint64, which has no positive counterpart. For -123456789 the units "1234567" get
// dots at 4 and then 1, giving "-1.234.567,89"; -5 gives "-0,05".
QString DemonstrationTable::amountText(Cents c)
{
    const bool negative = c < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(c) : quint64(c);
    QString units = QString::number(magnitude / 100);
    for (int i = int(units.size()) - 3; i > 0; i -= 3) {
        units.insert(i, QLatin1Char('.'));
    }
    return (negative ? QStringLiteral("-") : QString()) + units + QLatin1Char(',')
           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

DemonstrationTable DemonstrationTable::build(QVector<Demonstration> periods)
{
    DemonstrationTable t;
    t.periods = std::move(periods);
    t.headings = {QStringLiteral("Linha"), QStringLiteral("Descrição")};
    for (const Demonstration& d : t.periods) {
        t.headings << periodHeading(d.period.id);
    }
    // Without periods there is no first demonstration to take the tax and lines from, so the table
    // keeps its two fixed headings and no rows.
    if (t.periods.isEmpty()) {
        return t;
    }
    const bool csll = t.periods.first().tax == QLatin1String("C");
    const auto row = [&](const QString& code, const QString& text,
                         const std::function<QString(const Demonstration&)>& f, bool bold = false, int line = -1) {
        DemonstrationRow r{code, text, {}, bold, line};
        for (const Demonstration& d : t.periods) {
            r.values << f(d);
        }
        t.rows.append(r);
    };
    // Wraps a function that yields cents into one that yields text. The returned lambda holds its
    // own copy of f, so it does not depend on the argument's lifetime.
    const auto money = [&](const std::function<Cents(const Demonstration&)>& f) {
        return [f](const Demonstration& d) { return amountText(f(d)); };
    };
    row(QString(), QStringLiteral("Origem do lucro líquido (linha 2)"),
        [](const Demonstration& d) { return d.profitSourceText(); });
    const QVector<DemoLine>& first = t.periods.first().lines;
    for (int i = 0; i < first.size(); ++i) {
        const QString code = first.at(i).code;
        const bool total = code == QLatin1String("169") || code == QLatin1String("171") || code == QLatin1String("175");
        // Values are looked up by code and not by position, so each period answers for the same
        // line. The index i refers to the first period's lines and is stored for the row.
        row(code, first.at(i).description, money([code](const Demonstration& d) { return d.value(code); }), total, i);
    }
    row(QString(), QStringLiteral("Limite de 30% do lucro ajustado (linha 171)"),
        money([](const Demonstration& d) { return d.limit; }));
    row(QString(), QStringLiteral("Compensação acima do limite"),
        money([](const Demonstration& d) { return d.excess; }));
    row(QString(),
        csll ? QStringLiteral("Base de cálculo negativa do período") : QStringLiteral("Prejuízo fiscal do período"),
        money([](const Demonstration& d) { return d.loss(); }));
    row(QString(), QStringLiteral("Base de cálculo do tributo"), money([](const Demonstration& d) { return d.base; }),
        true);
    // The rates and the R$ 20.000,00 in these labels are fixed text, while the figures come ready
    // from the demonstration. A change of rate there needs the label changed here.
    if (csll) {
        row(QString(), QStringLiteral("CSLL (9%)"), money([](const Demonstration& d) { return d.normalTax; }));
        row(QString(), QStringLiteral("CSLL devida (memória)"),
            money([](const Demonstration& d) { return d.totalTax(); }), true);
    } else {
        row(QString(), QStringLiteral("IRPJ (15%)"), money([](const Demonstration& d) { return d.normalTax; }));
        row(QString(), QStringLiteral("Parcela sem adicional (R$ 20.000,00 × meses)"),
            money([](const Demonstration& d) { return d.threshold; }));
        row(QString(), QStringLiteral("Adicional (10%)"),
            money([](const Demonstration& d) { return d.additionalTax; }));
        row(QString(), QStringLiteral("IRPJ devido (memória)"),
            money([](const Demonstration& d) { return d.totalTax(); }), true);
    }
    return t;
}

QString DemonstrationTable::text(const QString& title) const
{
    QVector<int> widths(headings.size(), 0);
    const auto cellsOf = [&](const DemonstrationRow& r) {
        QStringList c{r.code, r.text};
        c << r.values;
        return c;
    };
    for (int i = 0; i < headings.size(); ++i) {
        widths[i] = int(headings.at(i).size());
    }
    for (const DemonstrationRow& r : rows) {
        const QStringList c = cellsOf(r);
        // The number of headings fixes the number of columns; a cell beyond them is neither
        // measured nor printed.
        for (int i = 0; i < c.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], int(c.at(i).size()));
        }
    }
    const auto line = [&](const QStringList& c) {
        QStringList out;
        for (int i = 0; i < c.size() && i < widths.size(); ++i) {
            out << (i < 2 ? c.at(i).leftJustified(widths[i]) : c.at(i).rightJustified(widths[i]));
        }
        QString text = out.join(QStringLiteral("  "));
        // Padding leaves blanks at the end when the last cell is short or empty, as with a table
        // without periods, where the description comes last.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        return text + QLatin1Char('\n');
    };
    QString out = title + QLatin1Char('\n') + line(headings);
    for (const DemonstrationRow& r : rows) {
        out += line(cellsOf(r));
    }
    return out;
}

} // namespace lucro

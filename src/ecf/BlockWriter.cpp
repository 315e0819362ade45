#include "BlockWriter.h"

#include "LatinText.h"

namespace ecf {

namespace {

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("ddMMyyyy"));
}

class Records {
public:
    Records(int layout, Findings* replacements) : m_layout(layout), m_replacements(replacements) {}

    void add(const QStringList& fields) { m_out.append(fields); }

    // A text field of a line, with what had to be replaced reported against that line.
    QString text(const QString& value, const QString& what, const PartALine& line, const Period& period)
    {
        QString replaced;
        QString out = latinField(value, &replaced);
        if (!replaced.isEmpty() && m_replacements) {
            m_replacements->append(makeFinding(QStringLiteral("CARACTERE_SUBSTITUIDO"), QStringLiteral("M300"),
                                               m_layout, line.tax, &period, line.sources.value(0), line.code,
                                               {what, replaced}));
        }
        return out;
    }

    void line(const PartALine& l, const Period& period)
    {
        const bool csll = l.tax == QLatin1String("C");
        const QString code = text(l.code, QStringLiteral("O código %1").arg(l.code), l, period);
        add({l.recordName(), code,
             text(l.description, QStringLiteral("A descrição da linha %1").arg(l.code), l, period), l.kind, l.relation,
             money::fileText(l.value),
             text(l.history, QStringLiteral("O histórico da linha %1").arg(l.code), l, period)});
        for (const PartBRecord& b : l.partB) {
            add({csll ? QStringLiteral("M355") : QStringLiteral("M305"),
                 text(b.account, QStringLiteral("A conta da Parte B da linha %1").arg(l.code), l, period),
                 money::fileText(b.amount), QString(b.indicator)});
        }
        for (const AccountRecord& a : l.accounts) {
            add({csll ? QStringLiteral("M360") : QStringLiteral("M310"),
                 text(a.account, QStringLiteral("A conta contábil da linha %1").arg(l.code), l, period), a.costCentre,
                 money::fileText(a.amount()), QString(a.indicator())});
            for (const QString& number : a.entryNumbers) {
                add({csll ? QStringLiteral("M362") : QStringLiteral("M312"),
                     text(number, QStringLiteral("O número de lançamento da linha %1").arg(l.code), l, period)});
            }
        }
    }

    QVector<QStringList> take() { return std::move(m_out); }

private:
    int m_layout;
    Findings* m_replacements;
    QVector<QStringList> m_out;
};

} // namespace

QVector<QStringList> BlockWriter::records(const BlockM& block, Findings* replacements)
{
    Records r(block.layout, replacements);
    r.add({QStringLiteral("M001"), block.periods.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")});
    for (const PeriodBlock& pb : block.periods) {
        r.add({QStringLiteral("M030"), dateText(pb.period.from), dateText(pb.period.to), pb.period.id});
        for (const PartALine& l : pb.irpj) {
            r.line(l, pb.period);
        }
        for (const PartALine& l : pb.csll) {
            r.line(l, pb.period);
        }
    }
    QVector<QStringList> out = r.take();
    out.append({QStringLiteral("M990"), QString::number(out.size() + 1)});
    return out;
}

QByteArray BlockWriter::encode(const QVector<QStringList>& records)
{
    QByteArray out;
    for (const QStringList& fields : records) {
        out += '|';
        out += fields.join(QLatin1Char('|')).toLatin1();
        out += "|\r\n";
    }
    return out;
}

QByteArray BlockWriter::write(const BlockM& block, Findings* replacements)
{
    return encode(records(block, replacements));
}

} // namespace ecf

/*
 * Turns a built block M into the lines of the file. records() walks the block in file order and
 * hands each item to a Records collector, which appends one list of fields per line and makes free
 * texts fit the file on the way. write() passes that result to encode(), which adds the separators
 * and converts to bytes. What had to be replaced in a text goes to the caller's findings list when
 * there is one; the text is changed either way.
 */
#include "BlockWriter.h"

#include "LatinText.h"

namespace ecf {

namespace {

// 31 March 2024 becomes 31032024; an invalid date gives an empty field.
QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("ddMMyyyy"));
}

// Lines come out in the order the methods are called, since add only appends, so the caller has to
// follow the order of the file. The findings list is borrowed and may be null.
class Records {
public:
    Records(int layout, Findings* replacements) : m_layout(layout), m_replacements(replacements) {}

    void add(const QStringList& fields) { m_out.append(fields); }

    // A text field of a line, with what had to be replaced reported against that line.
    QString text(const QString& value, const QString& what, const PartALine& line, const Period& period)
    {
        QString replaced;
        QString out = latinField(value, &replaced);
        // Without a list the text is still made to fit, so the fields are the same whether or not
        // replacements are collected.
        if (!replaced.isEmpty() && m_replacements) {
            m_replacements->append(makeFinding(QStringLiteral("CARACTERE_SUBSTITUIDO"), QStringLiteral("M300"),
                                               m_layout, line.tax, &period, line.sources.value(0), line.code,
                                               {what, replaced}));
        }
        return out;
    }

    // A child line carries no code of its parent, so only its position ties it to the line above.
    // One Part B record and one account with two entry numbers give, for IRPJ, M300, M305, M310,
    // M312, M312.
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

    // A text of a Part B record, its replacements reported against the record.
    QString partBText(const QString& value, const QString& what, const QString& record, const QString& tax,
                      const Period* period)
    {
        QString replaced;
        QString out = latinField(value, &replaced);
        if (!replaced.isEmpty() && m_replacements) {
            // The rule is looked up under the tax's record for M300, and the finding is then moved
            // to the record the text belongs to: M010, M410 or M500.
            Finding f = makeFinding(QStringLiteral("CARACTERE_SUBSTITUIDO"), QStringLiteral("M300"), m_layout, tax,
                                    period, nullptr, QString(), {what, replaced});
            f.record = record;
            m_replacements->append(f);
        }
        return out;
    }

    void partBAccount(const PartBAccountRecord& r)
    {
        const PartBAccount& a = r.account;
        const QString what = QStringLiteral("A conta %1 da Parte B").arg(a.account);
        // The findings get no period, as an account is written once for the whole block, ahead of
        // the first M030.
        add({QStringLiteral("M010"), partBText(a.account, what, QStringLiteral("M010"), a.tax, nullptr),
             partBText(a.description, what, QStringLiteral("M010"), a.tax, nullptr), dateText(a.created),
             partBText(a.standardCode, what, QStringLiteral("M010"), a.tax, nullptr),
             a.limit.isValid() ? dateText(a.limit) : QString(), a.tax, money::fileText(r.opening), QString(r.side),
             a.cnpj});
    }

    void partBEntry(const PartBEntry& e, const Period& period)
    {
        const QString what = QStringLiteral("O lançamento da Parte B da conta %1").arg(e.account);
        add({QStringLiteral("M410"), partBText(e.account, what, QStringLiteral("M410"), e.tax, &period), e.tax,
             money::fileText(e.amount), e.indicator,
             partBText(e.counterpart, what, QStringLiteral("M410"), e.tax, &period),
             partBText(e.history, what, QStringLiteral("M410"), e.tax, &period),
             e.deferred ? QStringLiteral("S") : QStringLiteral("N")});
    }

    void balance(const PartBBalance& b, const Period& period)
    {
        // Each figure is written as a pair, magnitude and then side, and both halves have to come
        // from the same figure.
        add({QStringLiteral("M500"),
             partBText(b.account, QStringLiteral("A conta %1 da Parte B").arg(b.account), QStringLiteral("M500"), b.tax,
                       &period),
             b.tax, money::fileText(b.absolute(b.opening)), QString(b.sideOf(b.opening)),
             money::fileText(b.absolute(b.partA)), QString(b.sideOf(b.partA)), money::fileText(b.absolute(b.partB)),
             QString(b.sideOf(b.partB)), money::fileText(b.absolute(b.closing())), QString(b.sideOf(b.closing()))});
    }

    // Moves the lines out, so it is called last and once per collector.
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
    // The field is 1 for a block without periods and 0 otherwise; Part B accounts have no say in
    // it.
    r.add({QStringLiteral("M001"), block.periods.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")});
    for (const PartBAccountRecord& a : block.partBAccounts) {
        r.partBAccount(a);
    }
    for (const PeriodBlock& pb : block.periods) {
        r.add({QStringLiteral("M030"), dateText(pb.period.from), dateText(pb.period.to), pb.period.id});
        for (const PartALine& l : pb.irpj) {
            r.line(l, pb.period);
        }
        for (const PartALine& l : pb.csll) {
            r.line(l, pb.period);
        }
        for (const PartBEntry& e : pb.partBEntries) {
            r.partBEntry(e, pb.period);
        }
        for (const PartBBalance& b : pb.balances) {
            r.balance(b, pb.period);
        }
    }
    QVector<QStringList> out = r.take();
    // The size is read before the append, so 1 is added for M990 itself: an empty block holds only
    // M001, size 1, and M990 states 2.
    out.append({QStringLiteral("M990"), QString::number(out.size() + 1)});
    return out;
}

// Fields are joined as they are, without escaping, so they must already be free of "|" and line
// breaks and fit ISO-8859-1. The record M990 with count 2 becomes |M990|2| and CR LF.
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

// Replacements are appended on each call, so a list already filled by records() for the same block
// would hold them twice.
QByteArray BlockWriter::write(const BlockM& block, Findings* replacements)
{
    return encode(records(block, replacements));
}

} // namespace ecf

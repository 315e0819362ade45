/*
 * Gathers the findings on a block M and on the register behind it into one sorted list. check()
 * starts from the build notes, lets BlockWriter add its character replacements, runs Checker over
 * the block's lines, the stored adjustments and the computed real profit, and calls PartBCheck
 * last. Checker keeps references to its inputs and to the output list, so they have to outlive it;
 * its checks return nothing and append what makeFinding builds. The final sort is stable, so
 * findings with equal keys stay in the order these steps added them.
 */
#include "ConsistencyCheck.h"

#include "PartBCheck.h"

#include "BlockBuilder.h"
#include "BlockWriter.h"

#include <QHash>
#include <algorithm>

namespace ecf {

namespace {

const QString kM300 = QStringLiteral("M300");
const QString kM310 = QStringLiteral("M310");
const QString kM312 = QStringLiteral("M312");

QString shown(Cents c)
{
    return money::displayText(c);
}

// Negative is a debit: minus 1.450,00 is shown as "1.450,00 D" and plus 1.450,00 as "1.450,00 C".
// Zero has no side, so it goes without a letter.
QString withSide(Cents signedSum)
{
    if (signedSum == 0) {
        return shown(0);
    }
    return shown(signedSum < 0 ? -signedSum : signedSum)
           + (signedSum < 0 ? QStringLiteral(" D") : QStringLiteral(" C"));
}

// Sets the sign that value() works with. For kinds E and P a credit adds to the line and a debit
// takes away; for any other kind, an unknown one included, it is the reverse.
bool addsWhenDebited(const QString& kind)
{
    return !(kind == QLatin1String("E") || kind == QLatin1String("P"));
}

// Anything but C is named as IRPJ, an empty tax too.
QString tableName(const QString& tax)
{
    return tax == QLatin1String("C") ? QStringLiteral("da CSLL (M350A)") : QStringLiteral("do IRPJ (M300A)");
}

QString childrenText(int partB, int accounts)
{
    return QStringLiteral("%1 conta(s) da Parte B e %2 conta(s) contábil(eis)").arg(partB).arg(accounts);
}

// The three public methods pass no results to each other, so their order matters only for findings
// that tie in the final sort.
class Checker {
public:
    Checker(const Register& reg, const BlockM& block, const AccountNatures& natures, Findings& out)
        : m_reg(reg), m_block(block), m_natures(natures), m_out(out), m_layout(block.layout)
    {
    }

    void lines()
    {
        for (const PeriodBlock& pb : m_block.periods) {
            for (const QVector<PartALine>* lines : {&pb.irpj, &pb.csll}) {
                for (const PartALine& l : *lines) {
                    line(pb.period, l);
                }
            }
        }
    }

    void stored()
    {
        for (const Adjustment& a : m_reg.adjustments) {
            adjustment(a);
        }
        for (const InvalidValue& v : m_reg.invalidValues) {
            // The number may match no adjustment of the register. The invalid value is still
            // reported then, without tax, period, code or an adjustment to open.
            const Adjustment* a = byNumber(v.nrSeqLalurA);
            m_out.append(makeFinding(QStringLiteral("VALOR_INVALIDO"), kM300, m_layout, a ? a->tax : QString(),
                                     a ? periodOf(*a) : nullptr, a, a ? a->code : QString(), {v.what}));
        }
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            duplicates(tax);
            changedInBooks(tax);
        }
    }

    // The demonstration of each period and tax read: the 30 % limit and the table's formulas (the
    // Part B balances and the loss against Part B are PartBCheck's, fed by Register::periodLosses).
    void realProfit()
    {
        for (const PeriodBlock& pb : m_block.periods) {
            const lucro::ProfitPeriod period{pb.period.id, pb.period.from, pb.period.to};
            for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
                // A tax that was not read is left out, so no finding comes from a demonstration
                // without its data.
                if ((tax == QLatin1String("I") && !m_reg.irpj) || (tax == QLatin1String("C") && !m_reg.csll)) {
                    continue;
                }
                const lucro::Demonstration d = lucro::RealProfit::compute(m_reg.profit, period, tax);
                demonstration(pb.period, d);
            }
        }
    }

private:
    // The last compensation of the period (on the account, when given): the one to open.
    const Adjustment* lastCompensation(const Period& period, const QString& tax, const QString& account = {}) const
    {
        // Each match replaces the one before, so the last in the register's order wins; dates are
        // tested against the period but not against each other. Null when the tax has no
        // adjustment of kind P in the period.
        const Adjustment* last = nullptr;
        for (const Adjustment& a : m_reg.adjustments) {
            if (a.tax == tax && a.kind == QLatin1String("P") && period.contains(a.date)
                && (account.isEmpty() || a.partBAccount == account)) {
                last = &a;
            }
        }
        return last;
    }

    void demonstration(const Period& period, const lucro::Demonstration& d)
    {
        const auto add = [&](const QString& id, const QString& record, const Adjustment* a, const QString& code,
                             const QStringList& args, const QString& figures) {
            m_out.append(makeFinding(id, record, m_layout, d.tax, &period, a, code, args, figures));
        };
        // Findings of the period open its last compensation, else its last adjustment of the tax.
        const Adjustment* opens = lastCompensation(period, d.tax);
        for (const Adjustment& a : m_reg.adjustments) {
            if (!opens && a.tax == d.tax && period.contains(a.date)) {
                opens = &a;
            }
        }
        const Cents compensations = d.value(QStringLiteral("173")) + d.value(QStringLiteral("174"));
        if (d.profitSource == lucro::ProfitSource::Missing) {
            if (compensations > 0) {
                add(QStringLiteral("LUCRO_NAO_INFORMADO"), kM300, opens, QStringLiteral("2"), {shown(compensations)},
                    QStringLiteral("linhas 173 e 174 %1").arg(shown(compensations)));
            }
        } else if (d.excess > 0) {
            // The excess and the limit come ready from the demonstration and are not computed
            // again here. When the period has no adjustment of kind P the pointer is null, and the
            // finding opens none.
            add(QStringLiteral("LIMITE_COMPENSACAO"), kM300, lastCompensation(period, d.tax), QStringLiteral("173"),
                {shown(d.compensated), shown(d.adjusted), shown(d.excess)},
                QStringLiteral("linha 171 %1; limite 30% %2; compensado %3")
                    .arg(shown(d.adjusted), shown(d.limit), shown(d.compensated)));
        }
        // Formula errors are reported whatever the profit source, one finding for each failed
        // line, under that line's own code.
        for (const lucro::DemoLine& l : d.lines) {
            if (!l.error.isEmpty()) {
                add(QStringLiteral("FORMULA_INVALIDA"), kM300, opens, l.code, {l.code, l.error}, l.formula);
            }
        }
    }

    // The pointer leads into the block, so it is valid only while the block is. It is null when
    // the date falls in none of the periods, and findings on the adjustment then carry no period.
    const Period* periodOf(const Adjustment& a) const
    {
        for (const PeriodBlock& pb : m_block.periods) {
            if (pb.period.contains(a.date)) {
                return &pb.period;
            }
        }
        return nullptr;
    }

    // The key is a double compared exactly, so it has to be the stored number as read, not the
    // result of arithmetic.
    const Adjustment* byNumber(double nr) const
    {
        for (const Adjustment& a : m_reg.adjustments) {
            if (a.nrSeqLalurA == nr) {
                return &a;
            }
        }
        return nullptr;
    }

    // The finding opens the first source adjustment, even when the line has several; value(0)
    // gives null for a line without sources.
    void add(const QString& id, const QString& record, const Period& period, const PartALine& l,
             const QStringList& args = {}, const QString& figures = {})
    {
        m_out.append(makeFinding(id, record, m_layout, l.tax, &period, l.sources.value(0), l.code, args, figures));
    }

    // Checks the relation against the children first, then the rules that follow from kind and
    // relation. An invalid relation does not stop the rest: value() then compares no sums, but
    // accounts of unknown nature and missing entries are still reported.
    void line(const Period& period, const PartALine& l)
    {
        static const QStringList valid{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                       QStringLiteral("4")};
        const int partB = int(l.partB.size());
        const int accounts = int(l.accounts.size());
        if (!valid.contains(l.relation)) {
            add(QStringLiteral("RELACAO_INVALIDA"), kM300, period, l, {l.relation});
        } else {
            // Relation 1 wants Part B records only, 2 accounts only, 3 both and 4 neither. A child
            // too many fails like a missing one: relation 1 with one Part B record and two
            // accounts has wantsAccounts false against accounts > 0 true.
            const bool wantsB = l.relation == QLatin1String("1") || l.relation == QLatin1String("3");
            const bool wantsAccounts = l.relation == QLatin1String("2") || l.relation == QLatin1String("3");
            if (wantsB != (partB > 0) || wantsAccounts != (accounts > 0)) {
                static const QStringList expected{QStringLiteral("conta da Parte B e nenhuma conta contábil"),
                                                  QStringLiteral("contas contábeis e nenhuma conta da Parte B"),
                                                  QStringLiteral("conta da Parte B e contas contábeis"),
                                                  QStringLiteral("nenhuma conta da Parte B e nenhuma conta contábil")};
                // The relation is known to be 1 to 4 here, so relation minus 1 is an index from 0
                // to 3. The texts of expected have to stay in the order of the relations.
                add(QStringLiteral("RELACAO_INEXISTENTE"), kM300, period, l,
                    {l.relation, expected.at(l.relation.toInt() - 1), childrenText(partB, accounts)},
                    QStringLiteral("IND_RELACAO %1; %2 %3; %4 %5")
                        .arg(l.relation, rules::recordOf(QStringLiteral("M305"), l.tax))
                        .arg(partB)
                        .arg(rules::recordOf(kM310, l.tax))
                        .arg(accounts));
            }
        }
        // Tested apart from the children, so a line of kind P with relation 3 and no children gets
        // both this finding and the one above.
        if (l.kind == QLatin1String("P") && l.relation != QLatin1String("1")) {
            add(QStringLiteral("IND_RELACAO"), kM300, period, l, {l.relation});
        }
        // With relation 4 there is no account behind the amount, so the history is all that
        // explains it. A history of blanks counts as none.
        if (l.relation == QLatin1String("4") && l.history.trimmed().isEmpty()) {
            add(QStringLiteral("HISTORICO_AUSENTE"), kM300, period, l);
        }
        value(period, l);
        entriesRequired(period, l);
    }

    // VALOR against the signed sum of the children.
    void value(const Period& period, const PartALine& l)
    {
        // For a kind other than E and P a debit adds: Part B records of 1.500,00 D and 50,00 C sum
        // to 1.450,00. For kind E the same two sum to minus 1.450,00.
        const bool adds = addsWhenDebited(l.kind);
        Cents sumB = 0;
        for (const PartBRecord& b : l.partB) {
            const bool debit = b.indicator == QLatin1Char('D');
            sumB += (debit == adds) ? b.amount : -b.amount;
        }
        Cents sumAccounts = 0;
        bool natureKnown = true;
        for (const AccountRecord& a : l.accounts) {
            const auto nature = natureOf(a.account);
            // Without the nature the sign of the account is not known, so one such account makes
            // the whole account sum unusable. The loop goes on so that further unknown accounts
            // are reported as well.
            if (!nature) {
                natureKnown = false;
                add(QStringLiteral("NATUREZA_DESCONHECIDA"), kM310, period, l, {a.account});
                continue;
            }
            // The nature decides the final sign. Where debits add, a debit of 200,00 counts as
            // plus 200,00 on a result account and as minus 200,00 on an asset account.
            const bool debit = a.indicator() == QLatin1Char('D');
            Cents c = (debit == adds) ? a.amount() : -a.amount();
            if (*nature != Nature::Result) {
                c = -c; // a balance-sheet account counts the other way round
            }
            sumAccounts += c;
        }
        const QString r305 = rules::recordOf(QStringLiteral("M305"), l.tax);
        const QString r310 = rules::recordOf(kM310, l.tax);
        QString figures = QStringLiteral("VALOR %1").arg(shown(l.value));
        // Stays true for relation 4 and for an invalid relation, which have no sum to compare.
        bool ok = true;
        if (l.relation == QLatin1String("1")) {
            ok = l.value == sumB;
            figures += QStringLiteral("; soma %1 %2").arg(r305, shown(sumB));
        } else if (l.relation == QLatin1String("2")) {
            ok = !natureKnown || l.value == sumAccounts;
            figures += QStringLiteral("; soma %1 %2").arg(r310, natureKnown ? shown(sumAccounts) : QStringLiteral("?"));
        } else if (l.relation == QLatin1String("3")) {
            // Relation 3 accepts either sum alone or both together: with 300,00 from Part B and
            // 700,00 from accounts, a value of 300,00, 700,00 or 1.000,00 passes. An unknown
            // nature passes too, since the account sum could not be formed.
            ok = l.value == sumB || !natureKnown || l.value == sumAccounts || l.value == sumB + sumAccounts;
            figures += QStringLiteral("; soma %1 %2; soma %3 %4")
                           .arg(r305, shown(sumB), r310, natureKnown ? shown(sumAccounts) : QStringLiteral("?"));
        }
        if (!ok) {
            add(QStringLiteral("VALOR_DETALHADO"), kM300, period, l, {}, figures);
        }
    }

    // An account without entries whose amount is not the account's movement in the period.
    void entriesRequired(const Period& period, const PartALine& l)
    {
        for (const AccountRecord& a : l.accounts) {
            // An account that names its entries is already detailed, so only those without any are
            // held against the books.
            if (!a.entryNumbers.isEmpty()) {
                continue;
            }
            Cents movement = 0;
            const auto it = m_reg.ledgerMovement.constFind(a.account);
            if (it != m_reg.ledgerMovement.constEnd()) {
                // The movement is kept by calendar month with January at index 0, so a period from
                // April to June adds indexes 3, 4 and 5. Both ends have to lie in the same year.
                // An account the ledger does not hold keeps a movement of zero.
                for (int m = period.from.month(); m <= period.to.month(); ++m) {
                    movement += (*it)[m - 1];
                }
            }
            // A result account's own figure is its result balance before closing (I355) when
            // one covers exactly the period; a balance-sheet account's is its monthly balances'
            // movement (I155), as ledgerMovement holds it.
            if (natureOf(a.account) == Nature::Result) {
                for (const Register::ResultBalance& r : m_reg.resultBalances.value(a.account)) {
                    // A match takes the place of the monthly sum and is not added to it. A balance
                    // that starts or ends on another day is passed over, and the monthly sum
                    // stands if none fits.
                    if (r.from == period.from && r.date == period.to) {
                        movement = r.value;
                    }
                }
            }
            // The comparison is signed, so both figures must take credit as positive: 500,00 D
            // against 500,00 C is a difference.
            if (movement != a.signedSum) {
                add(QStringLiteral("REGISTRO_M312_OBRIGATORIO"), kM310, period, l, {a.account},
                    QStringLiteral("valor da conta %1; movimento no período %2")
                        .arg(withSide(a.signedSum), withSide(movement)));
            }
        }
    }

    // Checks one adjustment as stored, whatever line of the block it went to. The tests do not
    // stop at the first finding, so one adjustment can give several; only label and calculated
    // code exclude each other.
    void adjustment(const Adjustment& a)
    {
        const Period* period = periodOf(a);
        const auto add = [&](const QString& id, const QString& record, const QStringList& args = {},
                             const QString& figures = {}) {
            m_out.append(makeFinding(id, record, m_layout, a.tax, period, &a, a.code, args, figures));
        };
        // Stored without sign: a negative one is written so to the file but shown positive by
        // the reports, which print amounts without sign.
        if (a.amount < 0) {
            add(QStringLiteral("VALOR_NEGATIVO"), kM300, {money::displayText(a.amount)},
                QStringLiteral("VRLANCAMENT %1").arg(money::displayText(a.amount)));
        }
        // Null for a code the standard table does not hold; the later tests that read the entry
        // check for that first.
        const StandardCode* s = m_reg.standardCode(a.tax, a.code);
        if (!s) {
            add(QStringLiteral("CODIGO_INEXISTENTE"), kM300, {a.code, tableName(a.tax)});
        }
        if (BlockBuilder::isLabel(m_reg, a)) {
            add(QStringLiteral("CODIGO_ROTULO"), kM300, {a.code},
                QStringLiteral("VRLANCAMENT %1").arg(shown(a.amount)));
        } else if (s && s->kind == QLatin1String("L") && !s->formula.isEmpty()) {
            add(QStringLiteral("CODIGO_CALCULADO"), kM300, {a.code, s->formula});
        }
        // Both ends count as valid days, and an end that is not set is open. A code valid from
        // 01/01/2020 without an end accepts that day and rejects 31/12/2019.
        if (s && ((s->validFrom.isValid() && a.date < s->validFrom) || (s->validTo.isValid() && a.date > s->validTo))) {
            const QString from =
                s->validFrom.isValid() ? s->validFrom.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("…");
            const QString to =
                s->validTo.isValid() ? s->validTo.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("…");
            add(QStringLiteral("CODIGO_FORA_VIGENCIA"), kM300,
                {a.code, a.date.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("%1 a %2").arg(from, to)});
        }
        Cents lines = 0;
        for (const AccountLine& l : a.lines) {
            // Added before the skip below, so a line without linked entries still counts in the
            // total of the accounts.
            lines += l.amount;
            if (l.entries.isEmpty()) {
                continue;
            }
            Cents entries = 0;
            for (const LinkedEntry& e : l.entries) {
                entries += e.signedAmount();
            }
            // Compared with sign, so entries of the right size on the wrong side do not match.
            if (entries != l.amount) {
                add(QStringLiteral("SOMA_LANCAMENTOS"), kM310, {l.account},
                    QStringLiteral("valor da conta %1; soma dos lançamentos %2")
                        .arg(withSide(l.amount), withSide(entries)));
            }
        }
        const bool fromLines = a.relation == QLatin1String("2") || a.relation == QLatin1String("3");
        // The adjustment's amount has no sign while the lines do, so only the size of their total
        // is compared: 1.500,00 D and 50,00 C make minus 1.450,00, which matches 1.450,00.
        if (fromLines && !a.lines.isEmpty() && std::abs(lines) != a.amount) {
            add(QStringLiteral("VALOR_CONTAS"), kM300, {},
                QStringLiteral("VRLANCAMENT %1; soma das contas %2").arg(shown(a.amount), withSide(lines)));
        }
    }

    // A linked posting that the company's imported books no longer hold as it was linked.
    void changedInBooks(const QString& tax)
    {
        if (m_reg.changedLinks.isEmpty()) {
            return;
        }
        for (const Adjustment& a : m_reg.adjustments) {
            if (a.tax != tax) {
                continue;
            }
            for (const AccountLine& l : a.lines) {
                for (const LinkedEntry& e : l.entries) {
                    // The lookup goes by the number of the link, not of the entry, so each link is
                    // judged on its own even when two lead to the same posting.
                    if (m_reg.changedLinks.contains(e.nrSeqLancLalurA)) {
                        m_out.append(makeFinding(QStringLiteral("LANCAMENTO_ALTERADO_NA_ECD"), kM312, m_layout, tax,
                                                 periodOf(a), &a, a.code,
                                                 {e.number, e.item, e.date.toString(QStringLiteral("dd/MM/yyyy"))},
                                                 QStringLiteral("conta %1").arg(l.account)));
                    }
                }
            }
        }
    }

    // A posting (entry number and item) linked more than once within one tax.
    void duplicates(const QString& tax)
    {
        QHash<QString, QVector<const Adjustment*>> links;
        QStringList order;
        for (const Adjustment& a : m_reg.adjustments) {
            if (a.tax != tax) {
                continue;
            }
            for (const AccountLine& l : a.lines) {
                for (const LinkedEntry& e : l.entries) {
                    // The line break keeps the two parts apart, so entry 12 with item 3 differs
                    // from entry 1 with item 23. The key is split at it again for the message.
                    const QString key = e.number + QLatin1Char('\n') + e.item;
                    auto& list = links[key];
                    // The size is read before the append, so a key enters the order just once, at
                    // its second link: three links are met with sizes 0, 1 and 2, and only 1 adds
                    // it.
                    if (list.size() == 1) {
                        order << key;
                    }
                    list.append(&a);
                }
            }
        }
        for (const QString& key : order) {
            const QVector<const Adjustment*>& list = links.value(key);
            QStringList where;
            for (const Adjustment* a : list) {
                where << QStringLiteral("%1 %2").arg(a->date.toString(QStringLiteral("dd/MM/yyyy")), a->code);
            }
            // Only keys with two links or more are in the order, so index 1 exists. The finding
            // opens the adjustment of the second link, which is the first one again when both
            // links are in the same adjustment.
            const Adjustment* second = list.at(1);
            const QStringList parts = key.split(QLatin1Char('\n'));
            m_out.append(makeFinding(QStringLiteral("LANCAMENTO_DUPLICADO"), kM312, m_layout, tax, periodOf(*second),
                                     second, second->code, {parts.at(0), parts.at(1), where.join(QStringLiteral(", "))},
                                     QStringLiteral("%1 vínculos").arg(list.size())));
        }
    }

    const Register& m_reg;
    const BlockM& m_block;
    const AccountNatures& m_natures;

    // The imported chart's nature when the company's chart has natures (05 and 09 count as
    // unknown), the guess from the code otherwise.
    std::optional<Nature> natureOf(const QString& account) const
    {
        // The two sources are not mixed: once the company's chart has natures, an account missing
        // from it is unknown and no guess is made from its code.
        if (m_reg.accountNatures.isEmpty()) {
            return m_natures.natureOf(account);
        }
        const QString n = m_reg.accountNatures.value(account.trimmed());
        if (n == QLatin1String("01")) {
            return Nature::Asset;
        }
        if (n == QLatin1String("02")) {
            return Nature::Liability;
        }
        if (n == QLatin1String("03")) {
            return Nature::Equity;
        }
        if (n == QLatin1String("04")) {
            return Nature::Result;
        }
        return std::nullopt;
    }
    Findings& m_out;
    int m_layout;
};

} // namespace

Findings ConsistencyCheck::check(const Register& reg, const BlockM& block, const AccountNatures& natures,
                                 Findings buildNotes)
{
    Findings out = std::move(buildNotes);
    // The records themselves are dropped; the call is made for the replacements it reports.
    BlockWriter::records(block, &out);
    Checker checker(reg, block, natures, out);
    checker.lines();
    checker.stored();
    checker.realProfit();
    PartBCheck::check(reg, block, out);
    // A finding without a period has a null start date, which sorts before any valid date, so it
    // comes first. Within a period C goes after every other tax, an empty one included.
    std::stable_sort(out.begin(), out.end(), [](const Finding& x, const Finding& y) {
        if (x.periodFrom != y.periodFrom) {
            return x.periodFrom < y.periodFrom;
        }
        const int tx = x.tax == QLatin1String("C") ? 1 : 0;
        const int ty = y.tax == QLatin1String("C") ? 1 : 0;
        if (tx != ty) {
            return tx < ty;
        }
        if (x.date != y.date) {
            return x.date < y.date;
        }
        return x.code < y.code;
    });
    return out;
}

} // namespace ecf

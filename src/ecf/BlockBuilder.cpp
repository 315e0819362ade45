/*
 * Groups a register's adjustments by period, tax and code, and merges each group into one Part A
 * line with its Part B and account children. build filters and orders the adjustments, LineMerger
 * does the merging and reports its decisions through the notes, and addPartB runs last because it
 * adds entries and balances to the periods already in the block. Lines keep pointers into the
 * register's adjustments, so that list must not change while the block is in use.
 */
#include "BlockBuilder.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace ecf {

namespace {

// Part B and accounts together give 3, Part B alone 1, accounts alone 2 and neither 4.
QString relationOfChildren(bool partB, bool accounts)
{
    if (partB && accounts) {
        return QStringLiteral("3");
    }
    if (partB) {
        return QStringLiteral("1");
    }
    return accounts ? QStringLiteral("2") : QStringLiteral("4");
}

// Merges the adjustments of one tax, code and period. It holds references to the register and the
// period, so both must outlive it.
class LineMerger {
public:
    LineMerger(const Register& reg, int layout, const Period& period, Findings* notes)
        : m_reg(reg), m_layout(layout), m_period(period), m_notes(notes)
    {
    }

    // sources must not be empty: the first one supplies the tax, code and kind, and also the
    // description when the standard table lacks the code.
    PartALine merge(const QVector<const Adjustment*>& sources) const
    {
        const Adjustment& first = *sources.first();
        PartALine line;
        line.tax = first.tax;
        line.code = first.code;
        line.kind = first.kind;
        line.sources = sources;
        const StandardCode* standard = m_reg.standardCode(first.tax, first.code);
        line.description = standard ? standard->description : first.description;
        const QChar indicator = (first.kind == QLatin1String("E") || first.kind == QLatin1String("P"))
                                    ? QLatin1Char('C')
                                    : QLatin1Char('D');
        QMap<QString, Cents> partB;
        // Gives an account's position, which is the same in line.accounts and listed. Positions
        // stay valid when an append moves the elements, as pointers would not.
        QMap<QString, int> accountIndex;
        QVector<QSet<QString>> listed; // per account: a merged account may hold thousands of entries
        QStringList relations;
        QStringList histories;
        for (const Adjustment* a : sources) {
            line.value += a->amount;
            if (!relations.contains(a->relation)) {
                relations << a->relation;
            }
            const QString history = a->history.trimmed();
            if (!history.isEmpty() && !histories.contains(history)) {
                histories << history;
            }
            if (!a->partBAccount.isEmpty()) {
                // A Part B movement, when there is one, takes the place of the adjustment's
                // amount. Its sign is dropped because the side is told by the indicator, which
                // follows the kind.
                const Cents amount = a->partBMovement ? std::abs(*a->partBMovement) : a->amount;
                partB[a->partBAccount] += amount;
            }
            for (const AccountLine& l : a->lines) {
                auto it = accountIndex.constFind(l.account);
                if (it == accountIndex.constEnd()) {
                    it = accountIndex.insert(l.account, int(line.accounts.size()));
                    line.accounts.append(AccountRecord{l.account, {}, 0, {}});
                    listed.append(QSet<QString>());
                }
                AccountRecord& record = line.accounts[*it];
                QSet<QString>& seen = listed[*it];
                // Lines of +700 and -1000 cents on one account leave -300, which the record
                // reports as 300 with D.
                record.signedSum += l.amount;
                for (const LinkedEntry& e : l.entries) {
                    // The set spares a search through the growing list, which itself keeps the
                    // numbers in the order they were first met.
                    if (!seen.contains(e.number)) {
                        seen.insert(e.number);
                        record.entryNumbers.append(e.number);
                    }
                }
            }
        }
        for (auto it = partB.cbegin(); it != partB.cend(); ++it) {
            line.partB.append({it.key(), it.value(), indicator});
        }
        // Sorting makes the positions in accountIndex stale, so it waits until the sources are all
        // merged.
        std::sort(line.accounts.begin(), line.accounts.end(),
                  [](const AccountRecord& x, const AccountRecord& y) { return x.account < y.account; });
        // A relationship shared by the sources is kept as stored, without a look at the children.
        // If they differ, say 1 and 2, it is derived from the merged children, so a line with both
        // Part B and accounts gets 3.
        if (relations.size() == 1) {
            line.relation = relations.first();
        } else {
            line.relation = relationOfChildren(!line.partB.isEmpty(), !line.accounts.isEmpty());
            note(makeFinding(QStringLiteral("RELACAO_UNIDA"), QStringLiteral("M300"), m_layout, line.tax, &m_period,
                             &first, line.code, {line.code, relations.join(QStringLiteral(", ")), line.relation}));
        }
        line.history = histories.join(QStringLiteral("; "));
        if (line.history.size() > BlockBuilder::kHistoryLimit) {
            // Noted before the cut, so the finding carries the full length, such as 620, and not
            // the 500 that remain.
            note(makeFinding(QStringLiteral("HISTORICO_CORTADO"), QStringLiteral("M300"), m_layout, line.tax, &m_period,
                             &first, line.code, {QString::number(line.history.size())}));
            line.history.truncate(BlockBuilder::kHistoryLimit);
        }
        return line;
    }

private:
    void note(const Finding& f) const
    {
        if (m_notes) {
            m_notes->append(f);
        }
    }

    const Register& m_reg;
    int m_layout;
    const Period& m_period;
    Findings* m_notes;
};

} // namespace

// Either kind is enough, the adjustment's own or the table's. A code that is not in the table is
// judged by the adjustment's kind alone.
bool BlockBuilder::isLabel(const Register& reg, const Adjustment& a)
{
    if (a.kind == QLatin1String("R")) {
        return true;
    }
    const StandardCode* s = reg.standardCode(a.tax, a.code);
    return s && s->kind == QLatin1String("R");
}

BlockM BlockBuilder::build(const Register& reg, PeriodKind periods, Findings* notes)
{
    BlockM block;
    block.layout = rules::layoutForYear(reg.year);
    for (const Period& period : periodsOf(reg.year, periods)) {
        PeriodBlock pb;
        pb.period = period;
        const LineMerger merger(reg, block.layout, pb.period, notes);
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            // Codes in the table's order; codes not in it after, by code.
            QMap<std::pair<double, QString>, QVector<const Adjustment*>> byCode;
            // Must loop by reference, because the address of each adjustment kept is stored in the
            // block's lines.
            for (const Adjustment& a : reg.adjustments) {
                if (a.tax != tax || !period.contains(a.date) || isLabel(reg, a)) {
                    continue;
                }
                const StandardCode* s = reg.standardCode(tax, a.code);
                // A code missing from the table gets 1e300 and so sorts after the table's lines.
                // The code as second key keeps apart codes that share a line number.
                byCode[{s ? s->line : 1e300, a.code}].append(&a);
            }
            QVector<PartALine>& lines = tax == QLatin1String("I") ? pb.irpj : pb.csll;
            for (const auto& sources : byCode) {
                lines.append(merger.merge(sources));
            }
        }
        // Moved only after the merger's last use, because the merger refers to pb.period.
        block.periods.append(std::move(pb));
    }
    addPartB(reg, periods, block);
    return block;
}

// Appends to the block, so it is meant to run once per block, after the periods are in place.
void BlockBuilder::addPartB(const Register& reg, PeriodKind periods, BlockM& block)
{
    const PartBLedger& ledger = reg.partB;
    // periods must be the kind the block was built with, since the balances are matched to the
    // block's periods by id below.
    const QVector<PartBBalance> control = PartBControl::compute(ledger, periodsOf(reg.year, periods));
    // Used: moved in the year by an adjustment or a movement (either side), or with a balance.
    const auto used = [&](const PartBAccount& a) {
        for (const PartBBalance& b : control) {
            if (b.account == a.account && b.tax == a.tax && (b.opening != 0 || b.partA != 0 || b.partB != 0)) {
                return true;
            }
        }
        // This scan and the next go by date, so they also catch an account whose control amounts
        // are all zero.
        for (const PartBPartAMovement& m : ledger.partA) {
            if (m.account == a.account && m.tax == a.tax && m.date.year() == reg.year) {
                return true;
            }
        }
        for (const PartBEntry& e : ledger.entries) {
            if ((e.account == a.account || e.counterpart == a.account) && e.tax == a.tax && e.date.year() == reg.year) {
                return true;
            }
        }
        return false;
    };
    QSet<QPair<QString, QString>> listed;
    for (const PartBAccount& a : ledger.accounts) {
        if (!used(a)) {
            continue;
        }
        const PartBOpening* o = ledger.opening(a.account, a.tax, reg.year);
        // An account without an opening for the year starts at 0 on side D.
        block.partBAccounts.append({a, o ? o->amount : 0, o ? o->side : QLatin1Char('D')});
        listed.insert({a.account, a.tax});
    }
    for (PeriodBlock& pb : block.periods) {
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            for (const PartBEntry& e : ledger.entries) {
                if (e.tax == tax && pb.period.contains(e.date)) {
                    pb.partBEntries.append(e);
                }
            }
        }
        for (const PartBBalance& b : control) {
            // Balances of accounts left out of partBAccounts are dropped, so the ones kept refer
            // to a listed account.
            if (b.period == pb.period.id && listed.contains({b.account, b.tax})) {
                pb.balances.append(b);
            }
        }
    }
}

} // namespace ecf

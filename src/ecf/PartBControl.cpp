/*
 * Works out Part B balances from a ledger already in memory, without touching the database.
 * keysOf() settles which pairs of account and tax take part and in what order, and control() then
 * walks each pair through the periods, handing every closing on as the next opening.
 * availability() goes back to the same movements but keeps debits and credits apart, which the net
 * figures of a balance no longer show.
 */
#include "PartBControl.h"

#include <QSet>
#include <algorithm>

namespace ecf {

QChar PartBBalance::sideOf(Cents signedAmount) const
{
    if (signedAmount > 0) {
        return QLatin1Char('D');
    }
    if (signedAmount < 0) {
        return QLatin1Char('C');
    }
    // Zero has no sign, so the account's own side is shown.
    return nature;
}

namespace {

using Key = QPair<QString, QString>; // account, tax

int taxOrder(const QString& tax)
{
    return tax == QLatin1String("I") ? 0 : 1;
}

void sortKeys(QVector<Key>& keys)
{
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const int ta = taxOrder(a.second);
        const int tb = taxOrder(b.second);
        if (ta != tb) {
            return ta < tb;
        }
        // taxOrder() gives every tax but "I" the same rank; comparing the codes keeps such taxes
        // grouped apart.
        if (a.second != b.second) {
            return a.second < b.second;
        }
        return a.first < b.first;
    });
}

QVector<Key> keysOf(const PartBLedger& ledger, int year)
{
    // The set answers whether a pair was met before; the vector is what gets sorted and returned.
    QSet<Key> seen;
    QVector<Key> keys;
    const auto add = [&](const QString& account, const QString& tax) {
        // An entry that is no transfer has an empty counterpart, which must not become an account.
        if (account.isEmpty()) {
            return;
        }
        const Key k{account, tax};
        if (!seen.contains(k)) {
            seen.insert(k);
            keys.append(k);
        }
    };
    // Registered accounts enter whatever the year, so one without opening or movement still gets
    // its rows, all zero.
    for (const PartBAccount& a : ledger.accounts) {
        add(a.account, a.tax);
    }
    for (const PartBOpening& o : ledger.openings) {
        if (o.year == year) {
            add(o.account, o.tax);
        }
    }
    for (const PartBPartAMovement& m : ledger.partA) {
        if (m.date.year() == year) {
            add(m.account, m.tax);
        }
    }
    for (const PartBEntry& e : ledger.entries) {
        if (e.date.year() == year) {
            add(e.account, e.tax);
            add(e.counterpart, e.tax);
        }
    }
    sortKeys(keys);
    return keys;
}

QVector<PartBBalance> control(const PartBLedger& ledger, int year, const QVector<Period>& periods)
{
    QVector<PartBBalance> out;
    for (const Key& k : keysOf(ledger, year)) {
        const PartBOpening* typed = ledger.opening(k.first, k.second, year);
        Cents opening = typed ? typed->signedAmount() : 0;
        const QChar nature = typed ? typed->side : QLatin1Char('D');
        // The periods must be in date order, since each opening is the closing before it.
        for (const Period& p : periods) {
            PartBBalance b;
            b.period = p.id;
            b.account = k.first;
            b.tax = k.second;
            b.nature = nature;
            b.opening = opening;
            for (const PartBPartAMovement& m : ledger.partA) {
                if (m.account == k.first && m.tax == k.second && p.contains(m.date)) {
                    b.partA += m.signedAmount;
                }
            }
            for (const PartBEntry& e : ledger.entries) {
                if (e.tax != k.second || !p.contains(e.date)) {
                    continue;
                }
                if (e.account == k.first) {
                    b.partB += e.signedAmount();
                }
                if (e.counterpart == k.first) {
                    b.partB -= e.signedAmount(); // the other side of a transfer
                }
            }
            // An opening of 100000 with partA -30000 and partB 5000 closes at 75000, and the next
            // period opens with 75000.
            opening = b.closing();
            out.append(b);
        }
    }
    return out;
}

} // namespace

QVector<PartBBalance> PartBControl::compute(const PartBLedger& ledger, const QVector<Period>& periods)
{
    return control(ledger, ledger.year, periods);
}

QVector<PartBBalance> PartBControl::previousYear(const PartBLedger& ledger)
{
    // Needs a ledger that also holds the movements and openings of the year before, as
    // PartBLedgerReader::read() loads them.
    return control(ledger, ledger.year - 1, periodsOf(ledger.year - 1, PeriodKind::Annual));
}

QVector<QPair<QString, QString>> PartBControl::accountsOf(const PartBLedger& ledger)
{
    return keysOf(ledger, ledger.year);
}

PartBAvailability PartBControl::availability(const PartBLedger& ledger, const PartBBalance& balance,
                                             const Period& period, double leaving)
{
    PartBAvailability out;
    out.opening = balance.opening;
    for (const PartBPartAMovement& m : ledger.partA) {
        // A leaving of 0 stands for no adjustment, so nothing is left out by default.
        if (m.account != balance.account || m.tax != balance.tax || !period.contains(m.date)
            || (leaving != 0 && m.nrSeqLalurA == leaving)) {
            continue;
        }
        // Not netted: movements of 20000 and -150000 give debits 20000 and used 150000, not a
        // single -130000.
        if (m.signedAmount > 0) {
            out.debits += m.signedAmount;
        } else if (m.signedAmount < 0) {
            out.used -= m.signedAmount;
            out.uses.append(m.nrSeqLalurA);
        }
    }
    for (const PartBEntry& e : ledger.entries) {
        if (e.tax != balance.tax || !period.contains(e.date)) {
            continue;
        }
        const Cents here = e.account == balance.account       ? e.signedAmount()
                           : e.counterpart == balance.account ? -e.signedAmount()
                                                              : 0;
        // A credit through M410 counts neither as a debit nor as used; only Part A credits use the
        // balance.
        out.debits += here > 0 ? here : 0;
    }
    return out;
}

} // namespace ecf

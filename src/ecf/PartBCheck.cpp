/*
 * Compares a block M with its register and appends a finding for each disagreement. One object
 * serves one check: run() computes the balance control first, applies the rules that belong to a
 * period to each period in turn, and ends with the rules that go through the register's
 * adjustments and the M010 records. Amounts are compared as whole cents, so equality needs no
 * tolerance. The register and the block are only read.
 */
#include "PartBCheck.h"

#include <QSet>

namespace ecf {

namespace {

QString ofTax(const QString& tax)
{
    return tax == QLatin1String("C") ? QStringLiteral("da CSLL") : QStringLiteral("do IRPJ");
}

// The sign becomes a letter after the absolute amount: -150000 gives "1.500,00 C", 150000 gives
// "1.500,00 D", and zero gives "0,00 D".
QString shown(Cents signedAmount)
{
    const Cents abs = signedAmount < 0 ? -signedAmount : signedAmount;
    return QStringLiteral("%1 %2").arg(money::displayText(abs),
                                       signedAmount < 0 ? QStringLiteral("C") : QStringLiteral("D"));
}

// Holds references, so the register, the block and the findings must outlive it; check() meets
// this by running a temporary to its end.
class Checking {
public:
    Checking(const Register& reg, const BlockM& block, Findings& out) : m_reg(reg), m_block(block), m_out(out) {}

    void run()
    {
        QVector<Period> periods;
        for (const PeriodBlock& pb : m_block.periods) {
            periods.append(pb.period);
        }
        // Has to come before the loop: available() picks its balances out of m_control, and with
        // an empty one it would report nothing.
        m_control = PartBControl::compute(m_reg.partB, periods);
        for (const PeriodBlock& pb : m_block.periods) {
            registered(pb);
            available(pb.period);
            losses(pb);
        }
        sides();
        openings();
    }

private:
    // The number is a double compared exactly, which works because it is passed on as stored and
    // never calculated with. Null when the register holds no such adjustment.
    const Adjustment* byNumber(double nr) const
    {
        for (const Adjustment& a : m_reg.adjustments) {
            if (a.nrSeqLalurA == nr) {
                return &a;
            }
        }
        return nullptr;
    }

    // Null for a date outside the block's periods; a finding of sides() is then made without a
    // period.
    const Period* periodOf(const QDate& d) const
    {
        for (const PeriodBlock& pb : m_block.periods) {
            if (pb.period.contains(d)) {
                return &pb.period;
            }
        }
        return nullptr;
    }

    // Every account of an M305/M355 has its M010 of the tax.
    void registered(const PeriodBlock& pb)
    {
        for (const QVector<PartALine>* lines : {&pb.irpj, &pb.csll}) {
            for (const PartALine& l : *lines) {
                for (const PartBRecord& b : l.partB) {
                    // Account and tax must match together: an account registered for "I" alone
                    // does not cover a line of "C". Each record is tested by itself, so an account
                    // missing on two lines is reported twice.
                    if (!m_reg.partB.account(b.account, l.tax)) {
                        m_out.append(makeFinding(QStringLiteral("EXISTENCIA_M010"), QStringLiteral("M305"),
                                                 m_block.layout, l.tax, &pb.period, l.sources.value(0), l.code,
                                                 {b.account, ofTax(l.tax)}));
                    }
                }
            }
        }
    }

    // On a debit account (a loss, an addition to be excluded later) the period's exclusions and
    // compensations use at most what it holds: its opening and what the period debited to it.
    void available(const Period& period)
    {
        for (const PartBBalance& b : m_control) {
            // The nature is the side of the year's typed opening, or 'D' when none was typed. An
            // account opened on the credit side is therefore passed over for the whole year,
            // whatever its balance becomes.
            if (b.period != period.id || b.nature != QLatin1Char('D')) {
                continue;
            }
            const PartBAvailability got = PartBControl::availability(m_reg.partB, b, period);
            const Cents used = got.used;
            const Cents availableAmount = got.available();
            const Adjustment* last = nullptr;
            // The uses come in the ledger's order, so the finding points at the last adjustment
            // that drew on the account. Numbers the register does not hold are passed over, and
            // last can stay null, hence the test before its code is read.
            for (double nr : got.uses) {
                if (const Adjustment* a = byNumber(nr)) {
                    last = a;
                }
            }
            // With an opening of 1.000,00 D, debits of 200,00 and exclusions of 1.500,00, used is
            // 150000 against 120000 available, and the account is reported. Using exactly 120000
            // passes.
            if (used > availableAmount) {
                m_out.append(makeFinding(QStringLiteral("SALDO_DISPONIVEL_PARTE_B"), QStringLiteral("M305"),
                                         m_block.layout, b.tax, &period, last, last ? last->code : QString(),
                                         {b.account, money::displayText(used), money::displayText(availableAmount)},
                                         QStringLiteral("consumido %1; disponível %2")
                                             .arg(money::displayText(used), money::displayText(availableAmount))));
            }
        }
    }

    // The side of an adjustment's Part B movement agrees with its line's type in the standard
    // table (A/L debit, E/P credit): an adjustment stored with another kind than its code's
    // moves the account the wrong way for the validator.
    void sides()
    {
        for (const Adjustment& a : m_reg.adjustments) {
            if (a.partBAccount.isEmpty() || (a.relation != QLatin1String("1") && a.relation != QLatin1String("3"))) {
                continue;
            }
            const StandardCode* s = m_reg.standardCode(a.tax, a.code);
            // The standard table decides the type. For a code it lacks, the adjustment's own kind
            // stands in, and then only a stored movement of the opposite sign can disagree.
            const QString type = s ? s->kind : a.kind;
            const bool wantsCredit = type == QLatin1String("E") || type == QLatin1String("P");
            const bool wantsDebit = type == QLatin1String("A") || type == QLatin1String("L");
            bool isCredit = a.kind == QLatin1String("E") || a.kind == QLatin1String("P");
            // A stored movement outranks the kind, as its sign is the way the account moved: -5000
            // is a credit even under kind "A". Without one, or with zero, the side follows the
            // kind.
            if (a.partBMovement && *a.partBMovement != 0) {
                isCredit = *a.partBMovement < 0;
            }
            // A type other than these four letters sets neither wish and passes. Where the table
            // says "E" and the adjustment has kind "A" and no movement, wantsCredit is true and
            // isCredit false, so it is reported.
            if ((wantsCredit && !isCredit) || (wantsDebit && isCredit)) {
                m_out.append(makeFinding(
                    QStringLiteral("PEA"), QStringLiteral("M305"), m_block.layout, a.tax, periodOf(a.date), &a, a.code,
                    {a.partBAccount, isCredit ? QStringLiteral("a crédito") : QStringLiteral("a débito"), type,
                     wantsCredit ? QStringLiteral("crédito") : QStringLiteral("débito")}));
            }
        }
    }

    void openings()
    {
        const PartBLedger& l = m_reg.partB;
        // Computed once, ahead of the loop, as it covers all accounts of the ledger.
        const QVector<PartBBalance> previous = PartBControl::previousYear(l);
        for (const PartBAccountRecord& r : m_block.partBAccounts) {
            const PartBAccount& a = r.account;
            if (a.standardCode.isEmpty()) {
                m_out.append(makeFinding(QStringLiteral("CODIGO_PADRAO_AUSENTE"), QStringLiteral("M010"),
                                         m_block.layout, a.tax, nullptr, nullptr, QString(), {a.account}));
            }
            // Only where last year was kept here: a typed opening or a movement of that year.
            bool kept = l.opening(a.account, a.tax, l.year - 1) != nullptr;
            for (const PartBPartAMovement& m : l.partA) {
                kept = kept || (m.account == a.account && m.tax == a.tax && m.date.year() == l.year - 1);
            }
            for (const PartBEntry& e : l.entries) {
                kept = kept
                       || ((e.account == a.account || e.counterpart == a.account) && e.tax == a.tax
                           && e.date.year() == l.year - 1);
            }
            // Without records of last year the closing would come out as 0, and every account with
            // an opening other than zero would be reported as diverging.
            if (!kept) {
                continue;
            }
            // The record keeps the amount and its side apart, while closing() is signed. Signing
            // the opening makes 1.500,00 C (-150000) differ from a closing of 1.500,00 D (150000),
            // though the amounts look alike.
            const Cents opening = r.side == QLatin1Char('C') ? -r.opening : r.opening;
            for (const PartBBalance& b : previous) {
                if (b.account == a.account && b.tax == a.tax && b.closing() != opening) {
                    m_out.append(makeFinding(QStringLiteral("SALDO_INICIAL_DIVERGENTE"), QStringLiteral("M010"),
                                             m_block.layout, a.tax, nullptr, nullptr, QString(),
                                             {a.account, shown(opening), shown(b.closing())},
                                             QStringLiteral("saldo inicial %1; saldo final anterior %2")
                                                 .arg(shown(opening), shown(b.closing()))));
                }
            }
        }
    }

    // The period's PF (IRPJ) or BC (CSLL) total is its loss, where the loss is known.
    void losses(const PeriodBlock& pb)
    {
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            // The key is the period's id, a slash and the tax, such as "A00/I"; whoever fills
            // periodLosses must build it the same way.
            const auto it = m_reg.periodLosses.constFind(pb.period.id + QLatin1Char('/') + tax);
            // An absent key means the loss is not known, which is not the same as a loss of zero:
            // a key holding 0 requires the entries to add up to 0.
            if (it == m_reg.periodLosses.constEnd()) {
                continue;
            }
            const QString indicator = tax == QLatin1String("I") ? QStringLiteral("PF") : QStringLiteral("BC");
            Cents total = 0;
            for (const PartBEntry& e : pb.partBEntries) {
                if (e.tax == tax && e.indicator == indicator) {
                    total += e.amount;
                }
            }
            // A period without entries is tested too: its total of 0 against a known loss of
            // 500000 gives a finding.
            if (total != *it) {
                const QString what = tax == QLatin1String("I") ? QStringLiteral("prejuízo fiscal")
                                                               : QStringLiteral("base de cálculo negativa");
                m_out.append(makeFinding(QStringLiteral("PREJUIZO_FISCAL"), QStringLiteral("M410"), m_block.layout, tax,
                                         &pb.period, nullptr, QString(),
                                         {indicator, money::displayText(total), what, money::displayText(*it)}));
            }
        }
    }

    const Register& m_reg;
    const BlockM& m_block;
    Findings& m_out;
    QVector<PartBBalance> m_control;
};

} // namespace

void PartBCheck::check(const Register& reg, const BlockM& block, Findings& out)
{
    Checking(reg, block, out).run();
}

} // namespace ecf

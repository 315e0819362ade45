#pragma once

#include "PartBLedger.h"
#include "Periods.h"

#include <QChar>
#include <QVector>

namespace ecf {

// One row of the balance control (M500) of an account and tax in a period. Signed amounts:
// positive a debit balance or movement, negative a credit one (see PartBLedger.h).
struct PartBBalance {
    QString period; // PER_APUR: "A00", "T01".."T04"
    QString account;
    QString tax;
    Cents opening = 0;
    Cents partA = 0; // net of the adjustments' Part B movements in the period
    Cents partB = 0; // net of the M410 movements, the counterpart side inverted
    Cents closing() const { return opening + partA + partB; }
    // The account's own side, shown for a zero amount: the typed opening's, else 'D'.
    QChar nature = QLatin1Char('D');
    QChar sideOf(Cents signedAmount) const;
    static Cents absolute(Cents v) { return v < 0 ? -v : v; }
};

// What a debit account (a loss, an addition to be excluded later) holds for the period's
// exclusions and compensations: its opening and what the period debited to it, Part A additions
// and M410 movements alike; and what the period's credits through Part A used of it.
struct PartBAvailability {
    Cents opening = 0;
    Cents debits = 0;
    Cents used = 0;
    QVector<double> uses; // the adjustments that used it, in the ledger's order
    Cents available() const { return opening + debits > 0 ? opening + debits : 0; }
};

class PartBControl {
public:
    // The control of every account of the ledger (registered or only used by a movement) and
    // tax, period by period: the first period opens with the year's typed opening (0 when none),
    // each later one with the previous closing. In tax, then account order; then period order.
    static QVector<PartBBalance> compute(const PartBLedger& ledger, const QVector<Period>& periods);
    // The closing of the year before the ledger's: that year's typed opening plus its movements.
    static QVector<PartBBalance> previousYear(const PartBLedger& ledger);
    // The accounts (account, tax) the ledger knows of in its year: registered, typed, or moved.
    static QVector<QPair<QString, QString>> accountsOf(const PartBLedger& ledger);
    // The availability of a balance's account in its period; the adjustment numbered leaving
    // (one being rewritten) is left out.
    static PartBAvailability availability(const PartBLedger& ledger, const PartBBalance& balance, const Period& period,
                                          double leaving = 0);
};

} // namespace ecf

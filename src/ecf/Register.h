#pragma once

#include "Money.h"
#include "PartBLedger.h"
#include "RealProfit.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace ecf {

// A company's Part A register for one calendar year, as stored by the server: what block M,
// its check and the printed register are made from. Texts are as stored (trimmed of trailing
// blanks only where the column pads them); amounts are cents.

// One item of a general-ledger posting linked to an account line.
struct LinkedEntry {
    double nrSeqLancLalurA = 0;
    QDate date;
    QString number; // NRLANCCONT: the books' own entry number
    QString item;   // NRSEQLANC
    QString history;
    Cents amount = 0; // positive, as stored
    QString side;     // "DB" or "CR", as stored
    Cents signedAmount() const { return side == QLatin1String("DB") ? -amount : amount; }
};

// An accounting account related to an adjustment.
struct AccountLine {
    double nrSeqContLalurA = 0;
    QString account; // the books' account code exactly as stored
    QString accountName;
    Cents amount = 0;             // as stored: negative for a debit
    QString side;                 // "D" or "C", as stored
    QVector<LinkedEntry> entries; // in date, entry number, item order
};

struct Adjustment {
    double nrSeqLalurA = 0;
    QString tax; // "I" (IRPJ) or "C" (CSLL)
    QDate date;
    QString code; // the standard code, as stored ("2.02")
    QString description;
    QString kind;     // "A", "E", "P", "L" or "R", as stored
    QString relation; // "1".."4", as stored (may be empty or anything else)
    QString history;
    Cents amount = 0;                   // stored without sign; the kind says whether it adds or excludes
    QString partBAccount;               // empty when there is none
    QString partBAccountName;           // from the chart of accounts; empty when not found there
    std::optional<Cents> partBMovement; // the Part B movement stored for it (signed), if any
    QVector<AccountLine> lines;         // in account code order
};

// One row of a tax's standard table.
struct StandardCode {
    QString tax;     // "I" or "C"
    double line = 0; // LINHA: the table's order
    QString code;
    QString description;
    QString kind;    // "A", "E", "P", "L", "R"
    QString formula; // empty for a line the company informs
    QDate validFrom; // null when open
    QDate validTo;   // null when open
};

// A stored amount that is not a finite number the return can hold; read as 0.
struct InvalidValue {
    double nrSeqLalurA = 0;
    QString what; // "VRLANCAMENT", "VRCDCONTCTBL da conta 4.1.1.01.0004", ...
};

struct Register {
    QString company;
    QString companyName;
    int year = 0;
    QDate from; // 1 January
    QDate to;   // 31 December
    // The adjustments of the taxes read: IRPJ first, then CSLL; each in date, code order.
    QVector<Adjustment> adjustments;
    // Both taxes' standard tables, by tax then line.
    QVector<StandardCode> standardCodes;
    // Net ledger movement per month (index 0 = January) of every account that has an account
    // line without linked entries: credits minus debits, as an account line holds it.
    // From the company's imported balances when it has them for the account (I155: credits
    // minus debits of each month), from the general ledger otherwise.
    QHash<QString, std::array<Cents, 12>> ledgerMovement;
    // The imported chart's natures (I050 COD_NAT "01".."09") of the company's accounts; empty
    // for a chart without natures, where the natures are guessed from the code.
    QHash<QString, QString> accountNatures;
    // Result balances before closing (I355) of those accounts: the result since the previous
    // I350 date (or the start of the year) up to `date`, credits positive.
    struct ResultBalance {
        QDate from;
        QDate date;
        Cents value = 0;
    };
    QHash<QString, QVector<ResultBalance>> resultBalances;
    // Linked entries (NRSEQLANCLALURA) whose posting an accepted import of the books took away
    // or changed, and that are not mended yet.
    QSet<double> changedLinks;
    QVector<InvalidValue> invalidValues;
    // The taxes read, and what their real profit rests on (the accounting profit, Part B).
    bool irpj = true;
    bool csll = true;
    lucro::ProfitYear profit;
    // Part B of the book: accounts, openings, movements of this year and the one before.
    PartBLedger partB;
    // The loss of a period ("A00/I", "T02/C", ...: positive cents) once the real profit is
    // computed; the M410 PF/BC total is checked against it only for the periods given here.
    QHash<QString, Cents> periodLosses;

    // The adjustments of one tax ("I" or "C"), in date, code order.
    QVector<const Adjustment*> adjustmentsOf(const QString& tax) const;
    // The standard row of a code in a tax, or nullptr.
    const StandardCode* standardCode(const QString& tax, const QString& code) const;
};

} // namespace ecf

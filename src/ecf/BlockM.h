#pragma once

#include "Money.h"
#include "PartBControl.h"
#include "Periods.h"
#include "Register.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ecf {

// Block M as records, before it becomes text. Amounts in cents; codes and texts as stored
// (the writer makes them fit the file).

struct PartBRecord {  // M305 / M355
    QString account;  // COD_CTA_B
    Cents amount = 0; // VL_CTA
    QChar indicator;  // IND_VL_CTA: 'D' for kinds A/L, 'C' for E/P
};

struct AccountRecord {        // M310 / M360
    QString account;          // COD_CTA, the books' code as stored
    QString costCentre;       // COD_CCUS (empty: the register keeps none)
    Cents signedSum = 0;      // the account lines' sum: credits positive, debits negative
    QStringList entryNumbers; // M312 / M362: distinct NUM_LCTO, in order
    Cents amount() const { return signedSum < 0 ? -signedSum : signedSum; }
    QChar indicator() const { return signedSum < 0 ? QLatin1Char('D') : QLatin1Char('C'); }
};

struct PartALine {       // M300 / M350: one per code per period
    QString tax;         // "I" or "C"
    QString code;        // CODIGO
    QString description; // DESCRICAO (the standard table's, else the adjustment's)
    QString kind;        // TIPO_LANCAMENTO
    QString relation;    // IND_RELACAO
    Cents value = 0;     // VALOR
    QString history;     // HIST_LAN_LAL, at most 500 characters
    QVector<PartBRecord> partB;
    QVector<AccountRecord> accounts;
    QVector<const Adjustment*> sources; // the adjustments merged into it, in date order
    QString recordName() const { return tax == QLatin1String("C") ? QStringLiteral("M350") : QStringLiteral("M300"); }
};

struct PeriodBlock { // M030 and its lines
    Period period;
    QVector<PartALine> irpj;
    QVector<PartALine> csll;
    QVector<PartBEntry> partBEntries; // M410, IRPJ first, by date
    QVector<PartBBalance> balances;   // M500 of the accounts in M010, in their order
};

struct PartBAccountRecord { // M010
    PartBAccount account;
    Cents opening = 0; // VL_SALDO_INI, not negative
    QChar side;        // IND_VL_SALDO_INI
};

struct BlockM {
    int layout = 0;
    QVector<PartBAccountRecord> partBAccounts; // M010: the accounts used or with a balance
    QVector<PeriodBlock> periods;
};

} // namespace ecf

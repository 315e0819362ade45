#pragma once

#include "Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace ecf {

// Part B of the book for one company and calendar year, as stored: the accounts (M010), their
// opening balances of this year and of the one before, the Part A movements the server keeps for
// each adjustment that feeds an account, and the movements without Part A (M410), of both years.
// Amounts are cents. A signed amount is positive for a debit ("D": lowers future bases, as a tax
// loss does) and negative for a credit ("C").

struct PartBAccount {
    QString account; // CDCONTCTBLB
    QString tax;     // "I" or "C"
    QString description;
    QDate created; // DT_AP_LAL
    QString standardCode;
    QDate limit; // null when none
    QString cnpj;
};

struct PartBOpening {
    QString account;
    QString tax;
    int year = 0;
    Cents amount = 0; // as typed, not negative
    QChar side;       // 'D' or 'C'
    Cents signedAmount() const { return side == QLatin1Char('C') ? -amount : amount; }
};

// The Part B side of an adjustment (the server's MOVPARTEB): + for an addition, - for an
// exclusion or compensation.
struct PartBPartAMovement {
    double nrSeqLalurA = 0;
    QString account;
    QString tax;
    QDate date;
    QString code; // the adjustment's standard code
    QString kind; // its line type
    QString history;
    Cents signedAmount = 0;
};

// A movement without Part A (M410).
struct PartBEntry {
    double nrSeqLancParteB = 0;
    QDate date;
    QString account;
    QString tax;
    Cents amount = 0;    // not negative
    QString indicator;   // "CR", "DB", "PF", "BC"
    QString counterpart; // COD_CTA_B_CTP, empty when none
    QString history;
    bool deferred = false; // IND_LAN_ANT
    // On its own account: a credit lowers a D balance, the rest raise it.
    Cents signedAmount() const { return indicator == QLatin1String("CR") ? -amount : amount; }
};

struct PartBLedger {
    QString company;
    int year = 0;
    QVector<PartBAccount> accounts;    // by tax (I first), then code
    QVector<PartBOpening> openings;    // of year and year - 1
    QVector<PartBPartAMovement> partA; // of year and year - 1, by date
    QVector<PartBEntry> entries;       // of year and year - 1, by date, number

    const PartBAccount* account(const QString& account, const QString& tax) const;
    const PartBOpening* opening(const QString& account, const QString& tax, int year) const;
};

// Reads the ledger on an open connection, inside whatever transaction the caller holds (the
// server's call or the exporter's read snapshot). taxes: "I", "C" or empty for both. Raises
// std::runtime_error with the driver's text when a statement fails.
class PartBLedgerReader {
public:
    static PartBLedger read(QSqlDatabase& db, const QString& company, int year, const QString& taxes = {});
};

} // namespace ecf

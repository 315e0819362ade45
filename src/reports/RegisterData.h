#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The register of one selection as a report reads it, whatever it was read from (the
// screen's record sets or the server's database). Codes stay as stored; the report turns
// them into texts.
namespace reports {

// One item of a general-ledger posting linked to an account line.
struct LinkedEntry {
    QDate date;
    QString number; // the books' own entry number, never reformatted
    QString item;   // item of the posting within the entry
    QString history;
    double amount = 0; // positive; the side says which way
    QString side;      // "DB" or "CR"
};

// An accounting account related to an adjustment.
struct AccountLine {
    QString code;
    QString name;
    double amount = 0; // signed as stored: a debit is negative
    QString side;      // "D" or "C"
    QList<LinkedEntry> entries;
};

struct Adjustment {
    QDate date;
    QString code;
    QString description;
    QString kind;         // "A", "E", "P", "R", "L" (others are shown as stored)
    QString relationship; // "1" to "4"
    QString history;
    double amount = 0;        // stored without sign; the kind says whether it adds or excludes
    QString partBAccount;     // relationships 1 and 3
    QList<AccountLine> lines; // relationships 2 and 3, when the detail was read
};

// A row of the demonstration of the real profit, as its table prints it.
struct DemonstrationRow {
    QString code; // the line's code; empty for the limit and tax rows
    QString text;
    QStringList values; // one per period
};

// A movement of a Part B account: from an adjustment (Part A) or without one (Part B).
struct PartBMovement {
    QDate date;
    QString origin;    // "Parte A" or "Parte B"
    QString reference; // the adjustment's code, or the movement's indicator (CR, DB, PF, BC)
    QString history;
    double amount = 0; // positive; the side says which way
    QString side;      // "D" or "C"
};

// A Part B account with its balance control for the selection: amounts positive with their side.
struct PartBAccount {
    QString code;
    QString description;
    double opening = 0, partA = 0, partB = 0, closing = 0;
    QString openingSide, partASide, partBSide, closingSide;
    QList<PartBMovement> movements; // in date order
};

struct RegisterData {
    QString companyCode;
    QString companyName;
    QDate start;
    QDate end;
    QString tax;                   // "I" (IRPJ) or "C" (CSLL)
    QList<Adjustment> adjustments; // in list order
    // The demonstration of the real profit of the year, printed at the end of Lista A and as a
    // sheet of the spreadsheet; empty when there is none.
    QString demonstrationTitle;
    QStringList demonstrationHeadings; // "Linha", "Descrição", then the periods
    QList<DemonstrationRow> demonstration;
    QList<PartBAccount> partB; // the Part B accounts of the tax (Lista Parte B)
};

} // namespace reports

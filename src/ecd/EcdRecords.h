#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace ecd {

// Amounts travel in cents: sums of an entry's lines are compared exactly.
using Cents = qint64;

// 0000 and I010: who keeps the book, for which period, of which kind and layout.
struct Header {
    QDate start;      // 0000 DT_INI
    QDate end;        // 0000 DT_FIN
    QString name;     // 0000 NOME
    QString cnpj;     // 0000 CNPJ
    QString bookType; // I010 IND_ESC: G, R, A, B or Z
    int layout = 0;   // I010 COD_VER_LC, 1..9
};

// I050.
struct Account {
    qint64 line = 0;
    QDate changed;  // DT_ALT
    QString nature; // COD_NAT, "01".."09"
    bool analytic = false;
    int level = 0;
    QString code;
    QString parent; // COD_CTA_SUP, empty at level 1
    QString name;
};

// I051.
struct Referential {
    qint64 line = 0;
    QString account; // the I050 above it
    QString costCentre;
    QString referential;
};

// I155 under its I150.
struct Balance {
    qint64 line = 0;
    QDate start;
    QDate end;
    QString account;
    QString costCentre;
    Cents opening = 0;
    QChar openingSide; // 'D' or 'C'
    Cents debit = 0;
    Cents credit = 0;
    Cents closing = 0;
    QChar closingSide;
};

// I355 under its I350.
struct ResultBalance {
    qint64 line = 0;
    QDate date;
    QString account;
    QString costCentre;
    Cents amount = 0;
    QChar side;
};

// I250.
struct EntryLine {
    qint64 line = 0;
    QString account;
    QString costCentre;
    Cents amount = 0;
    QChar side;      // 'D' or 'C'
    QString history; // HIST, or the I075 text of COD_HIST_PAD when HIST is empty
};

// I200 with its I250 lines.
struct Entry {
    qint64 line = 0;
    QString number; // NUM_LCTO
    QDate date;
    Cents amount = 0;
    QString kind; // IND_LCTO: N, E or X
    QVector<EntryLine> lines;
};

// What the reader counted besides the books.
struct Tally {
    qint64 lines = 0;          // physical lines read up to 9999
    qint64 unknownRecords = 0; // records of a type the layouts do not know, skipped
    qint64 extraFields = 0;    // records with trailing fields beyond their layout, read without them
    QStringList warnings;      // what the user should know, in Portuguese
};

} // namespace ecd

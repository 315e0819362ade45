#pragma once

#include "RealProfit.h"

#include <QStringList>
#include <QVector>

namespace lucro {

// The demonstration of a year as a table of texts: one column per period (the year, then the
// quarters), one row per line and per figure of the limit and the tax memo. The window, Lista
// A, the spreadsheet and lalur-ecf print these same texts.
struct DemonstrationRow {
    QString code; // the line's code; empty for the limit and tax rows
    QString text;
    QStringList values; // one per period, "1.234,56" (negative with "-")
    bool bold = false;
    int line = -1; // index of the line in each period's lines; -1 for the other rows
};

struct DemonstrationTable {
    QStringList headings; // "Linha", "Descrição", then the periods
    QVector<Demonstration> periods;
    QVector<DemonstrationRow> rows;

    // periods: the demonstrations of one company, year and tax, in the order to show them.
    static DemonstrationTable build(QVector<Demonstration> periods);
    static QString periodHeading(const QString& id);
    static QString amountText(Cents c);
    // The table as plain text, columns aligned (lalur-ecf report --demonstracao).
    QString text(const QString& title) const;
};

// The periods a demonstration table shows: the year and its four quarters.
QStringList demonstrationPeriods();

} // namespace lucro

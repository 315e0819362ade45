#pragma once

// Account lines and linked entries on one adjustment of relationship "2", with a small
// general ledger of known items seeded into the server's database before the load.

#include "ScreenFixture.h"

#include <QDate>

class AccountsFixture : public ScreenFixture {
protected:
    static const QString kContaA;    // analytic, items A1..A4
    static const QString kContaB;    // analytic, items B1..B3
    static const QString kContaC;    // analytic, items C1..C3 in April, for the automatic linking
    static const QString kSintetica; // synthetic: not accepted for a line
    static constexpr double kAjuste = 900001;

    void SetUp() override;

    static QDate day(int month, int d) { return QDate(QDate::currentDate().year(), month, d); }
    // Runs SQL on the server's database file (bound values).
    void exec(const QString& sql, const QVariantList& values = {});

    // The seeded adjustment current (its row clicked), on the detail page; in edit when asked.
    void openAdjustment(bool edit = true);
    // A new line with the account typed (not saved).
    void newLine(const QString& account);
    // Saves a new line for the account with the first posting of that date linked by hand.
    void lineWithEntry(const QString& account, const QDate& date);

    double adjustmentAmount() const;
    int count(const QString& method) const;
};

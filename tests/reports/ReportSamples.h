/*
 * Builds sample registers for the report tests. The small builders turn plain literals into
 * adjustments, account lines and ledger entries, decoding the text as UTF-8, and company() wraps a
 * list of adjustments in a fixed company and the year 2026. mixed() combines them into one
 * register with nested lines and entries. The functions share no state, so each call returns a
 * fresh value that a test may alter.
 */
#pragma once

#include "RegisterData.h"

// Small registers for the report tests, built row by row.
namespace reportsamples {

inline reports::Adjustment adjustment(const QDate& date, const char* code, const char* kind, const char* relationship,
                                      double amount, const char* history = "Histórico")
{
    reports::Adjustment a;
    a.date = date;
    a.code = QString::fromUtf8(code);
    a.description = QStringLiteral("Descrição do código ") + a.code;
    a.kind = QString::fromUtf8(kind);
    a.relationship = QString::fromUtf8(relationship);
    a.history = QString::fromUtf8(history);
    a.amount = amount;
    return a;
}

inline reports::AccountLine line(const char* code, double signedAmount)
{
    reports::AccountLine l;
    l.code = QString::fromUtf8(code);
    l.name = QStringLiteral("Conta ") + l.code;
    l.amount = signedAmount;
    // The sign picks the side while the amount stays signed: -1000.00 gives "D", 250.10 gives "C",
    // and zero also gives "C".
    l.side = signedAmount < 0 ? QStringLiteral("D") : QStringLiteral("C");
    return l;
}

// Unlike line(), the side is passed in and does not follow from the sign of the amount.
inline reports::LinkedEntry entry(const QDate& date, const char* number, double amount, const char* side,
                                  const char* history = "Lançamento contábil")
{
    reports::LinkedEntry e;
    e.date = date;
    e.number = QString::fromUtf8(number);
    e.item = QStringLiteral("1");
    e.history = QString::fromUtf8(history);
    e.amount = amount;
    e.side = QString::fromUtf8(side);
    return e;
}

inline reports::RegisterData company(QList<reports::Adjustment> adjustments, const char* tax = "I")
{
    reports::RegisterData r;
    r.companyCode = QStringLiteral("01");
    r.companyName = QStringLiteral("Indústria São João Ltda.");
    r.start = QDate(2026, 1, 1);
    r.end = QDate(2026, 12, 31);
    r.tax = QString::fromUtf8(tax);
    r.adjustments = std::move(adjustments);
    return r;
}

// An addition of relationship 3 whose two account lines hold entries on both sides, an
// exclusion of relationship 2, a compensation without relationship.
inline reports::RegisterData mixed()
{
    using namespace reports;
    Adjustment a = adjustment(QDate(2026, 3, 31), "2", "A", "3", 1500.00, "Multas indedutíveis");
    a.partBAccount = QStringLiteral("9.9.1.01.0001");
    AccountLine l1 = line("3.1.1.01.0001", -1000.00);
    // The entries net to the line's amount: 200.00 CR less 1200.00 DB is -1000.00.
    l1.entries = {entry(QDate(2026, 3, 10), "100", 1200.00, "DB"), entry(QDate(2026, 3, 12), "101", 200.00, "CR")};
    AccountLine l2 = line("3.1.1.01.0002", -500.00);
    l2.entries = {entry(QDate(2026, 3, 15), "102", 500.00, "DB")};
    // The two lines add up to -1500.00, the adjustment's 1500.00 with the sign turned.
    a.lines = {l1, l2};
    Adjustment e = adjustment(QDate(2026, 6, 30), "5", "E", "2", 250.10, "Reversão de provisão");
    AccountLine l3 = line("4.1.1.01.0001", 250.10);
    e.lines = {l3}; // a line without entries
    Adjustment p = adjustment(QDate(2026, 12, 31), "9", "P", "4", 99.99, "Compensação de prejuízo");
    return company({a, e, p});
}

} // namespace reportsamples

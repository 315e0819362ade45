#pragma once

#include "Formula.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace lucro {

// A period of computation: the year (A00) or a quarter (T01..T04).
struct ProfitPeriod {
    QString id;
    QDate from;
    QDate to;
    int months() const { return (to.year() - from.year()) * 12 + to.month() - from.month() + 1; }
    bool contains(const QDate& d) const { return d >= from && d <= to; }
    // "A00", "T01".."T04" of a year; nullopt for another text.
    static std::optional<ProfitPeriod> of(int year, const QString& id);
    // The period a date range is: the year or one of its quarters; nullopt for any other range.
    static std::optional<ProfitPeriod> ofRange(const QDate& from, const QDate& to);
};

// What a company's year holds for the computation, as read once (ProfitReader).
struct ProfitAdjustment {
    double nrSeqLalurA = 0;
    QString tax; // "I" or "C"
    QDate date;
    QString code;
    QString kind; // "A", "E", "P", ...
    Cents amount = 0;
    QString partBAccount;
};

struct ProfitTableLine {
    QString tax;
    QString code;
    QString description;
    QString kind;
    QString formula;
};

// A result balance of the ECD (I355): signed, credit positive.
struct ResultBalance {
    QDate date;
    Cents amount = 0;
};

// The accounting profit typed for a period and tax where there is no ECD.
struct TypedProfit {
    QString period;
    QString tax;
    Cents amount = 0;
};

// A Part B movement (M410) of the year.
struct PartBEntry {
    QDate date;
    QString account;
    QString tax;
    Cents amount = 0;  // non-negative
    QString indicator; // "CR", "DB", "PF", "BC"
};

struct ProfitYear {
    QString company;
    int year = 0;
    QVector<ProfitAdjustment> adjustments;
    QVector<ProfitTableLine> table;
    bool hasEcd = false; // the result balances of the ECD exist as a table
    QVector<ResultBalance> results;
    // Where the first result of the year starts counting: the start of the ECD's book (else
    // 1 January). Each result date closes the span since the previous one.
    QDate resultsFrom;
    QVector<TypedProfit> typed;
    bool hasPartB = false; // the Part B register exists as tables
    QVector<PartBEntry> partBEntries;
};

enum class ProfitSource { Ecd, Typed, Missing };

// One line of the demonstration.
struct DemoLine {
    QString code;
    QString description;
    Cents value = 0;
    QString sumsKind;        // "A", "E", "P" when the line sums the adjustments of that kind
    QStringList sumsCodes;   // and, when not empty, only those of these codes
    QStringList exceptCodes; // or all but these
    QString formula;         // the table's formula, when it computed the line
    QString error;           // a formula that could not be evaluated (the fixed rule stands)
};

struct Demonstration {
    QString company;
    int year = 0;
    ProfitPeriod period;
    QString tax;
    ProfitSource profitSource = ProfitSource::Missing;
    QVector<DemoLine> lines;

    // The 30 % limit on the offset of earlier losses (line 173) and its use.
    Cents adjusted = 0;    // line 171
    Cents limit = 0;       // 30 % of line 171 when positive, cut to the cent
    Cents compensated = 0; // lines 173 (general activity: the limited one)
    Cents excess = 0;      // compensated above the limit

    Cents realProfit = 0; // line 175: negative is the loss of the period
    Cents loss() const { return realProfit < 0 ? -realProfit : 0; }
    Cents lossRecorded = 0;     // Σ PF (IRPJ) / BC (CSLL) of the Part B register in the period
    bool partBRegister = false; // the database holds the Part B register (a loss can go there)

    // Tax memo: IRPJ 15 % plus 10 % above R$ 20.000,00 × months; CSLL 9 %.
    Cents base = 0; // the real profit when positive
    Cents normalTax = 0;
    Cents threshold = 0;
    Cents additionalTax = 0;
    Cents totalTax() const { return normalTax + additionalTax; }

    const DemoLine* line(const QString& code) const;
    Cents value(const QString& code) const;
    QString profitSourceText() const;

    QVariant toVariant() const;
    static Demonstration fromVariant(const QVariant& v);
};

class RealProfit {
public:
    static Demonstration compute(const ProfitYear& year, const ProfitPeriod& period, const QString& tax);
    // The demonstration with one adjustment changed as it would be saved: its stored row
    // (nrSeqLalurA, when not 0) is replaced by the given one.
    static Demonstration withAdjustment(ProfitYear year, const ProfitPeriod& period, const ProfitAdjustment& a);

    // IRPJ 15 % + 10 % of what passes R$ 20.000,00 × months; CSLL 9 %: half away from zero.
    static Cents percentOf(Cents base, int percent);
};

} // namespace lucro

/*
 * Works out how accounting profit becomes taxable profit and tax for one period and one tax, from
 * data already held in memory. The compute step chooses where the profit comes from, keeps the
 * adjustments of the tax and period, and then fills eight lines in a fixed order, each by a
 * built-in rule or by a formula from the table. Later lines read the values of earlier ones, so
 * that order matters. Limit, excess, loss and tax are then derived from the finished lines. The
 * result can also be flattened to a QVariant list and rebuilt, and both directions must agree on
 * every position.
 */
#include "RealProfit.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace lucro {

// The id is matched exactly, so "T1" or "a00" gives nullopt. A quarter starts in month 3q - 2 and
// ends the day before the next one starts: for T02 that is month 4, so 1 April to 30 June.
std::optional<ProfitPeriod> ProfitPeriod::of(int year, const QString& id)
{
    if (year < 1 || year > 9999) {
        return std::nullopt;
    }
    if (id == QLatin1String("A00")) {
        return ProfitPeriod{id, QDate(year, 1, 1), QDate(year, 12, 31)};
    }
    for (int q = 1; q <= 4; ++q) {
        // The number is padded to two digits with a zero, so q = 1 is compared as "T01".
        if (id == QStringLiteral("T%1").arg(q, 2, 10, QLatin1Char('0'))) {
            const QDate from(year, 3 * q - 2, 1);
            return ProfitPeriod{id, from, from.addMonths(3).addDays(-1)};
        }
    }
    return std::nullopt;
}

// Candidates are built from the year of the start date alone and both ends must match to the day.
// A range that runs into another year, or covers just part of a quarter, therefore finds nothing.
std::optional<ProfitPeriod> ProfitPeriod::ofRange(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid()) {
        return std::nullopt;
    }
    for (const char* id : {"A00", "T01", "T02", "T03", "T04"}) {
        const auto p = of(from.year(), QString::fromLatin1(id));
        if (p && p->from == from && p->to == to) {
            return p;
        }
    }
    return std::nullopt;
}

// Integer arithmetic throughout, with a half cent going away from zero. 15 % of 150 cents is 2250
// / 100, and (2250 + 50) / 100 gives 23; for -150 the result is -23. The negative branch flips the
// sign first because integer division cuts toward zero: (-2250 + 50) / 100 would give -22.
Cents RealProfit::percentOf(Cents base, int percent)
{
    const Cents product = base * percent;
    return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}

namespace {

const QString kRural = QStringLiteral("174");

// Built-in texts of a line for each tax. They are UTF-8 and are shown unless the table has a
// computed row for the same code, whose description then replaces them.
struct Fixed {
    const char* code;
    const char* irpj;
    const char* csll;
};

// The computed lines of M300A / M350A the demonstration shows, in their order.
const Fixed kLines[] = {
    {"2", "Lucro líquido antes do IRPJ", "Lucro líquido antes da CSLL"},
    {"93", "Soma das adições", "Soma das adições"},
    {"168", "Soma das exclusões", "Soma das exclusões"},
    {"169", "Lucro real antes da compensação de prejuízos do próprio período",
     "Base de cálculo antes da compensação de bases negativas do próprio período"},
    {"171", "Lucro real após a compensação de prejuízos do próprio período",
     "Base de cálculo após a compensação de bases negativas do próprio período"},
    {"173", "(-) Compensação de prejuízos fiscais de períodos anteriores – atividades em geral",
     "(-) Compensação de base de cálculo negativa de períodos anteriores – atividades em geral"},
    {"174", "(-) Compensação de prejuízos fiscais de períodos anteriores – atividade rural",
     "(-) Compensação de base de cálculo negativa de períodos anteriores – atividade rural"},
    {"175", "Lucro real", "Base de cálculo da CSLL"},
};

} // namespace

// The period must belong to the same year as the data, since the fallback start of the first
// result span is 1 January of year.year. Nothing is raised for missing profit or a failed formula:
// the first shows in profitSource, the second in the error of its line.
Demonstration RealProfit::compute(const ProfitYear& year, const ProfitPeriod& period, const QString& tax)
{
    Demonstration d;
    d.company = year.company;
    d.year = year.year;
    d.period = period;
    d.tax = tax;

    // The ECD gives the period's profit when its result dates close exactly the period: an
    // annual closing gives the year, not its last quarter; quarterly closings give both.
    Cents profit = 0;
    bool fromEcd = false;
    {
        // Several balances can share one closing date, so the distinct dates are collected first
        // and sorted; the spans below are only right in ascending order.
        QVector<QDate> dates;
        for (const ResultBalance& r : year.results) {
            if (!dates.contains(r.date)) {
                dates.append(r.date);
            }
        }
        std::sort(dates.begin(), dates.end());
        QDate spanStart = year.resultsFrom.isValid() ? year.resultsFrom : QDate(year.year, 1, 1);
        QDate firstStart;
        QDate last;
        // Finds the start of the first span closing inside the period and the last closing date in
        // it. With closings at each quarter end, T02 gets 1 April to 30 June and matches. With a
        // single closing on 31 December, T04 gets a span starting 1 January instead of 1 October,
        // so the year's result is not taken for the quarter's.
        for (const QDate& d : dates) {
            if (period.contains(d)) {
                if (!firstStart.isValid()) {
                    firstStart = spanStart;
                }
                last = d;
            }
            // Runs for dates outside the period too, because the closing before the period is what
            // sets the start of its first span.
            spanStart = d.addDays(1);
        }
        if (last.isValid() && last == period.to && firstStart == period.from) {
            for (const ResultBalance& r : year.results) {
                if (period.contains(r.date)) {
                    profit += r.amount;
                }
            }
            fromEcd = true;
        }
    }
    if (fromEcd) {
        d.profitSource = ProfitSource::Ecd;
    } else {
        // Typed profit is looked at only when the ECD did not cover the period. If several rows
        // match, the last one counts; if none does, the profit stays 0 and the source stays
        // Missing, which tells it apart from a typed zero.
        for (const TypedProfit& t : year.typed) {
            if (t.period == period.id && t.tax == tax) {
                profit = t.amount;
                d.profitSource = ProfitSource::Typed;
            }
        }
    }

    // Holds pointers into year.adjustments, which is not changed while they are in use. Both the
    // line rules and the formula lookup draw on this one filtered list.
    QVector<const ProfitAdjustment*> own;
    for (const ProfitAdjustment& a : year.adjustments) {
        if (a.tax == tax && period.contains(a.date)) {
            own.append(&a);
        }
    }
    const auto sumOf = [&](const std::function<bool(const ProfitAdjustment&)>& take) {
        Cents s = 0;
        for (const ProfitAdjustment* a : own) {
            if (take(*a)) {
                s += a->amount;
            }
        }
        return s;
    };
    const auto isKind = [](const ProfitAdjustment& a, const char* k) { return a.kind == QLatin1String(k); };

    // Filled line by line in the loop below. The rules capture it by reference and so see the
    // values present when they are called, not when they are defined; a code not yet filled reads
    // as 0.
    QHash<QString, Cents> values;
    const auto v = [&](const char* code) { return values.value(QString::fromLatin1(code)); };
    // The fixed rule of each line, from the lines before it.
    const QHash<QString, std::function<Cents()>> rules{
        {QStringLiteral("2"), [&] { return profit; }},
        {QStringLiteral("93"), [&] { return sumOf([&](const ProfitAdjustment& a) { return isKind(a, "A"); }); }},
        {QStringLiteral("168"), [&] { return sumOf([&](const ProfitAdjustment& a) { return isKind(a, "E"); }); }},
        {QStringLiteral("169"), [&] { return v("2") + v("93") - v("168"); }},
        // No own-period offset between general and rural activity is kept (line 170 is 0).
        {QStringLiteral("171"), [&] { return v("169"); }},
        {QStringLiteral("173"),
         [&] { return sumOf([&](const ProfitAdjustment& a) { return isKind(a, "P") && a.code != kRural; }); }},
        {QStringLiteral("174"),
         [&] { return sumOf([&](const ProfitAdjustment& a) { return isKind(a, "P") && a.code == kRural; }); }},
        {QStringLiteral("175"), [&] { return v("171") - v("173") - v("174"); }},
    };

    // Only rows of kind "L" can replace a built-in rule, but the codes of all rows of this tax are
    // remembered, so a formula may name a line that has no adjustments.
    QHash<QString, const ProfitTableLine*> computedRows;
    QSet<QString> tableCodes;
    for (const ProfitTableLine& t : year.table) {
        if (t.tax != tax) {
            continue;
        }
        tableCodes.insert(t.code);
        if (t.kind == QLatin1String("L")) {
            computedRows.insert(t.code, &t);
        }
    }
    FormulaContext context;
    context.months = period.months();
    // Resolves a line named in a formula. A computed line gives its value so far, which is 0 if
    // its turn has not come. Another code gives the sum of its adjustments, whatever their kind,
    // including sub-codes.
    context.line = [&](const QString& code) -> std::optional<Cents> {
        if (values.contains(code) || rules.contains(code)) {
            return values.value(code);
        }
        // The dot keeps the match to true sub-codes: "10" takes in "10" and "10.01" but not "101".
        const QString prefix = code + QLatin1Char('.');
        bool known = tableCodes.contains(code);
        Cents s = 0;
        for (const ProfitAdjustment* a : own) {
            if (a->code == code || a->code.startsWith(prefix)) {
                s += a->amount;
                known = true;
            }
        }
        // A code in the table without adjustments is a valid 0; one found in neither place has no
        // value.
        if (!known) {
            return std::nullopt;
        }
        return s;
    };

    for (const Fixed& f : kLines) {
        DemoLine line;
        line.code = QString::fromLatin1(f.code);
        line.description = QString::fromUtf8(tax == QLatin1String("C") ? f.csll : f.irpj);
        if (line.code == QLatin1String("93")) {
            line.sumsKind = QStringLiteral("A");
        } else if (line.code == QLatin1String("168")) {
            line.sumsKind = QStringLiteral("E");
        } else if (line.code == QLatin1String("173")) {
            line.sumsKind = QStringLiteral("P");
            line.exceptCodes = {kRural};
        } else if (line.code == QLatin1String("174")) {
            line.sumsKind = QStringLiteral("P");
            line.sumsCodes = {kRural};
        }
        // The built-in rule runs first and its result remains if the formula cannot be evaluated;
        // the line then carries the error next to that value.
        line.value = rules.value(line.code)();
        if (const ProfitTableLine* row = computedRows.value(line.code)) {
            line.description = row->description;
            if (!row->formula.isEmpty()) {
                const FormulaResult r = Formula::evaluate(row->formula, context);
                line.formula = row->formula;
                if (r.value) {
                    line.value = *r.value;
                } else {
                    line.error = r.error;
                }
            }
        }
        values.insert(line.code, line.value);
        d.lines.append(line);
    }

    d.adjusted = d.value(QStringLiteral("171"));
    // The offset may not pass 30 % of the adjusted profit: the cap is cut to the cent, since a
    // cent more would already pass it.
    d.limit = d.adjusted > 0 ? d.adjusted * 30 / 100 : 0;
    d.compensated = d.value(QStringLiteral("173"));
    d.excess = d.compensated > d.limit ? d.compensated - d.limit : 0;
    d.realProfit = d.value(QStringLiteral("175"));

    d.partBRegister = year.hasPartB;
    const QString lossIndicator = tax == QLatin1String("C") ? QStringLiteral("BC") : QStringLiteral("PF");
    for (const PartBEntry& e : year.partBEntries) {
        if (e.tax == tax && e.indicator == lossIndicator && period.contains(e.date)) {
            d.lossRecorded += e.amount;
        }
    }

    d.base = d.realProfit > 0 ? d.realProfit : 0;
    if (tax == QLatin1String("C")) {
        d.normalTax = percentOf(d.base, 9);
    } else {
        d.normalTax = percentOf(d.base, 15);
        // The constant is in cents. For a quarter the threshold is 60.000,00, so a base of
        // 100.000,00 pays 15.000,00 plus 10 % of the 40.000,00 above it, 4.000,00. For CSLL,
        // threshold and additional tax stay 0.
        d.threshold = Cents(2000000) * period.months();
        d.additionalTax = d.base > d.threshold ? percentOf(d.base - d.threshold, 10) : 0;
    }
    return d;
}

// Takes the year by value, so the replacement happens in a copy and the caller's data stays as
// read. The demonstration is for the tax of the given adjustment, which counts only if its date
// falls in the period.
Demonstration RealProfit::withAdjustment(ProfitYear year, const ProfitPeriod& period, const ProfitAdjustment& a)
{
    if (a.nrSeqLalurA != 0) {
        year.adjustments.erase(
            std::remove_if(year.adjustments.begin(), year.adjustments.end(),
                           [&](const ProfitAdjustment& stored) { return stored.nrSeqLalurA == a.nrSeqLalurA; }),
            year.adjustments.end());
    }
    year.adjustments.append(a);
    return compute(year, period, a.tax);
}

// The pointer leads into the lines vector and is good only while that vector is unchanged; nullptr
// when the code is absent.
const DemoLine* Demonstration::line(const QString& code) const
{
    for (const DemoLine& l : lines) {
        if (l.code == code) {
            return &l;
        }
    }
    return nullptr;
}

// An absent line also gives 0; use line() where the difference matters.
Cents Demonstration::value(const QString& code) const
{
    const DemoLine* l = line(code);
    return l ? l->value : 0;
}

// Missing and any number outside the enum, which fromVariant could bring in, end in the last text.
QString Demonstration::profitSourceText() const
{
    switch (profitSource) {
    case ProfitSource::Ecd:
        return QStringLiteral("saldos de resultado da ECD (I355)");
    case ProfitSource::Typed:
        return QStringLiteral("informado pelo usuário");
    case ProfitSource::Missing:
        break;
    }
    return QStringLiteral("não informado");
}

namespace {
QVariant money(Cents c)
{
    return double(c) / 100.0;
}
// Rounds instead of cutting because decimal fractions are inexact in a double: 0.29 * 100 comes
// out just under 29 and would be cut to 28.
Cents cents(const QVariant& v)
{
    return Cents(std::llround(v.toDouble() * 100.0));
}
} // namespace

// Positions are the contract with fromVariant: 0 to 6 identify the demonstration, 7 holds the
// lines, 8 to 17 the amounts and 18 the register flag. A new value belongs at the end, so that
// earlier positions keep their meaning.
QVariant Demonstration::toVariant() const
{
    QVariantList out{company, year, period.id, period.from, period.to, tax, int(profitSource)};
    QVariantList ls;
    for (const DemoLine& l : lines) {
        // The inner list is wrapped in a QVariant because streaming a bare QVariantList would
        // append its elements one by one instead of adding one entry per line.
        ls << QVariant(QVariantList{l.code, l.description, money(l.value), l.sumsKind,
                                    l.sumsCodes.join(QLatin1Char(';')), l.exceptCodes.join(QLatin1Char(';')), l.formula,
                                    l.error});
    }
    out << QVariant(ls);
    out << money(adjusted) << money(limit) << money(compensated) << money(excess);
    out << money(realProfit) << money(lossRecorded) << money(base) << money(normalTax) << money(threshold)
        << money(additionalTax) << partBRegister;
    return out;
}

Demonstration Demonstration::fromVariant(const QVariant& v)
{
    const QVariantList in = v.toList();
    Demonstration d;
    // A list too short to hold the amounts gives an empty demonstration. Position 18 is not
    // required: it is read with value(), so a list of 18 entries leaves the register flag false.
    if (in.size() < 18) {
        return d;
    }
    const auto codes = [](const QVariant& t) {
        const QString s = t.toString();
        // Splitting an empty string yields a list with one empty entry, and a non-empty sumsCodes
        // would restrict the line to that code.
        return s.isEmpty() ? QStringList() : s.split(QLatin1Char(';'));
    };
    d.company = in.at(0).toString();
    d.year = in.at(1).toInt();
    d.period = {in.at(2).toString(), in.at(3).toDate(), in.at(4).toDate()};
    d.tax = in.at(5).toString();
    d.profitSource = ProfitSource(in.at(6).toInt());
    for (const QVariant& lv : in.at(7).toList()) {
        const QVariantList l = lv.toList();
        if (l.size() < 8) {
            continue;
        }
        d.lines.append({l.at(0).toString(), l.at(1).toString(), cents(l.at(2)), l.at(3).toString(), codes(l.at(4)),
                        codes(l.at(5)), l.at(6).toString(), l.at(7).toString()});
    }
    d.adjusted = cents(in.at(8));
    d.limit = cents(in.at(9));
    d.compensated = cents(in.at(10));
    d.excess = cents(in.at(11));
    d.realProfit = cents(in.at(12));
    d.lossRecorded = cents(in.at(13));
    d.base = cents(in.at(14));
    d.normalTax = cents(in.at(15));
    d.threshold = cents(in.at(16));
    d.additionalTax = cents(in.at(17));
    d.partBRegister = in.value(18).toBool();
    return d;
}

} // namespace lucro

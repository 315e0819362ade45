/*
 * Collects what the database holds for one company and year into a single ProfitYear. read() first
 * asks the catalogue which optional tables exist, then runs its queries one after another, each
 * filling its own part of the result. LANCPARTEA and TABELAPADRAO are read unconditionally; the
 * other tables are skipped when absent. A query error reported to Reading becomes a
 * ProfitReadError and ends the whole read, so no half-filled result is returned.
 */
#include "ProfitReader.h"

#include "BoundQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <functional>

namespace lucro {

namespace {

// The schema keeps dates as day counts: day 0 is 30 December 1899.
const QDate kDayZero(1899, 12, 30);

// Gives whole days: 1 January 1900 is day 2.
double daysOf(const QDate& d)
{
    return double(kDayZero.daysTo(d));
}

// The fraction of a stored day is its time, and floor() drops it: 45000.75 gives the date of day
// 45000. A NULL reads as 0 and would give day zero, so callers that may meet one have to test for
// it first.
QDate dateOf(const QVariant& v)
{
    return kDayZero.addDays(qint64(std::floor(v.toDouble())));
}

Cents centsOf(const QVariant& v)
{
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) >= 1e17) {
        return 0; // the register's check reports such a stored value
    }
    // Rounds because a product such as 1234.56 * 100 need not be exact in binary; truncating could
    // lose a cent.
    return Cents(std::llround(d * 100.0));
}

class Reading {
public:
    explicit Reading(QSqlDatabase& db) : m_db(db) {}

    // Runs a query and hands each row to row(); the query is done with before the next one
    // (PostgreSQL's driver reads one query at a time on a connection).
    void each(const QString& sql, const QVariantList& values, const std::function<void(QSqlQuery&)>& row)
    {
        QSqlQuery q = select(sql, values);
        while (q.next()) {
            row(q);
        }
        q.finish();
    }

    QSqlQuery select(const QString& sql, const QVariantList& values)
    {
        // The callback throws through fail(), so a reported error never comes back to the caller
        // as an unusable query.
        return storage::selectBound(m_db, sql, values, [this](const QSqlError& e) { fail(e); });
    }

private:
    [[noreturn]] void fail(const QSqlError& e)
    {
        throw ProfitReadError(QStringLiteral("Não foi possível ler os dados do lucro real: %1").arg(e.text()));
    }
    QSqlDatabase& m_db;
};

} // namespace

bool ProfitReader::hasTable(QSqlDatabase& db, const QString& table)
{
    // PostgreSQL names a table of another schema than public with its schema.
    for (const QString& t : db.tables()) {
        // Letter case is ignored because databases differ in how they fold table names. The dot in
        // the second test keeps a longer name that merely ends the same from matching.
        if (t.compare(table, Qt::CaseInsensitive) == 0 || t.endsWith(QLatin1Char('.') + table, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

ProfitYear ProfitReader::read(QSqlDatabase& db, const QString& company, int year)
{
    ProfitYear out;
    out.company = company;
    out.year = year;
    // The catalogue first: on PostgreSQL no other statement may run while a query is read.
    out.hasEcd = hasTable(db, QStringLiteral("SALDORESULTADO"));
    const bool hasTyped = hasTable(db, QStringLiteral("LUCROCONTABIL"));
    const bool hasBooks = hasTable(db, QStringLiteral("ESCRITURACAO"));
    out.hasPartB = hasTable(db, QStringLiteral("CONTAPARTEB")) && hasTable(db, QStringLiteral("LANCPARTEB"));
    Reading r(db);
    // The year is the half-open range from 1 January up to, but not including, the next 1 January.
    // For 2023 that is 44927 to 45292, so an entry on 31 December with a time of day still counts.
    const double from = daysOf(QDate(year, 1, 1));
    const double to = daysOf(QDate(year + 1, 1, 1));

    r.each(QStringLiteral("SELECT NRSEQLALURA, IDTRIBUTO, DTLANCAMENT, CDLANCAMENT, IDTIPOLANC, "
                          "VRLANCAMENT, CDCONTCTBLB FROM LANCPARTEA WHERE CDEMPRESA = ? "
                          "AND DTLANCAMENT >= ? AND DTLANCAMENT < ? ORDER BY DTLANCAMENT, NRSEQLALURA"),
           {company, from, to}, [&](QSqlQuery& q) {
               ProfitAdjustment a;
               a.nrSeqLalurA = q.value(0).toDouble();
               a.tax = q.value(1).toString().trimmed();
               a.date = dateOf(q.value(2));
               a.code = q.value(3).toString().trimmed();
               a.kind = q.value(4).toString().trimmed();
               // The sign of the stored amount is dropped; the entry's kind is kept beside it.
               a.amount = std::abs(centsOf(q.value(5)));
               a.partBAccount = q.value(6).toString().trimmed();
               out.adjustments.append(a);
           });

    r.each(QStringLiteral("SELECT IDTRIBUTO, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, DSFORMULA FROM TABELAPADRAO "
                          "ORDER BY IDTRIBUTO, LINHA"),
           {}, [&](QSqlQuery& q) {
               // The braces fill the fields by position, so the SELECT's column order must follow
               // the struct's. The rows are not limited to a company or year, and they keep the
               // order by tax and LINHA.
               out.table.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                 q.value(2).toString(), q.value(3).toString().trimmed(),
                                 q.value(4).toString().trimmed()});
           });

    if (out.hasEcd) {
        r.each(QStringLiteral("SELECT DTRESULTADO, VRSALDO, IDDC FROM SALDORESULTADO WHERE CDEMPRESA = ? "
                              "AND DTRESULTADO >= ? AND DTRESULTADO < ?"),
               {company, from, to}, [&](QSqlQuery& q) {
                   const Cents amount = std::abs(centsOf(q.value(1)));
                   const bool debit = q.value(2).toString().trimmed() == QLatin1String("D");
                   // The sign comes from the D mark alone: a balance of 100.00 marked D becomes
                   // -10000 cents, and any other mark gives a positive amount.
                   out.results.append({dateOf(q.value(0)), debit ? -amount : amount});
               });
    }

    if (hasBooks) {
        // The book that holds the year's first day, or the first one starting in the year.
        r.each(QStringLiteral("SELECT MIN(DTINICIO) FROM ESCRITURACAO WHERE CDEMPRESA = ? AND DTFIM >= ? AND "
                              "DTINICIO < ?"),
               {company, from, to}, [&](QSqlQuery& q) {
                   // MIN() over no rows still returns one row, holding NULL. Without this test it
                   // would turn into day zero and then be raised to 1 January, as if a book
                   // covered the whole year.
                   if (!q.value(0).isNull()) {
                       // A book begun in July of the year before counts from 1 January; one begun
                       // on 1 April counts from that day.
                       out.resultsFrom = std::max(dateOf(q.value(0)), QDate(year, 1, 1));
                   }
               });
    }
    if (hasTyped) {
        r.each(QStringLiteral("SELECT IDPERIODO, IDTRIBUTO, VRLUCRO FROM LUCROCONTABIL WHERE CDEMPRESA = ? "
                              "AND NRANO = ?"),
               {company, year}, [&](QSqlQuery& q) {
                   // Here the year is a plain number, not a range of days, and the amount keeps
                   // its sign, so a loss can be stored as a negative profit.
                   out.typed.append(
                       {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), centsOf(q.value(2))});
               });
    }

    // Requires both Part B tables, although just the entries are read here. Amounts lose their
    // sign, and the indicator is kept with each entry.
    if (out.hasPartB) {
        r.each(QStringLiteral("SELECT DTLANCAMENT, CDCONTCTBLB, IDTRIBUTO, VRLANCAMENT, IDINDICADOR "
                              "FROM LANCPARTEB WHERE CDEMPRESA = ? AND DTLANCAMENT >= ? AND DTLANCAMENT < ?"),
               {company, from, to}, [&](QSqlQuery& q) {
                   out.partBEntries.append({dateOf(q.value(0)), q.value(1).toString().trimmed(),
                                            q.value(2).toString().trimmed(), std::abs(centsOf(q.value(3))),
                                            q.value(4).toString().trimmed()});
               });
    }
    return out;
}

} // namespace lucro

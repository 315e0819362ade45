/*
 * Loads one company's Part B data from the database into a PartBLedger and offers lookups on it.
 * read() fetches last year and the ledger's year together, because last year's closing is worked
 * out from the same ledger. Movements that come from Part A are read first, as they exist even
 * where the register tables do not; accounts, openings and entries follow. Codes are trimmed and
 * amounts turned into cents on the way in, so later comparisons are exact. A failing query throws
 * and no partial ledger is returned.
 */
#include "PartBLedger.h"

#include "DataPacket.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace ecf {

// The pointer leads into the accounts vector and is good only until that vector changes. Null when
// the pair is not registered.
const PartBAccount* PartBLedger::account(const QString& code, const QString& tax) const
{
    for (const PartBAccount& a : accounts) {
        if (a.account == code && a.tax == tax) {
            return &a;
        }
    }
    return nullptr;
}

// The year is part of the key, as the ledger holds openings of two years. Null means none was
// typed, which callers tell apart from a typed zero.
const PartBOpening* PartBLedger::opening(const QString& code, const QString& tax, int y) const
{
    for (const PartBOpening& o : openings) {
        if (o.account == code && o.tax == tax && o.year == y) {
            return &o;
        }
    }
    return nullptr;
}

namespace {

// A null column gives an invalid QDate rather than day zero. This matters for the created and
// limit dates of an account; movements and entries are selected by a date range, which a null
// never meets.
QDate dateOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        return {};
    }
    return classlib::daysToDate(v.toDouble());
}

// A null column converts to 0. An amount that fromStored() turns down is also taken as 0, so it
// does not stop the reading.
Cents centsOf(const QVariant& v)
{
    return money::fromStored(v.toDouble()).value_or(0);
}

// Keeps the connection and the tax choice for the queries of one read(). The connection is held by
// reference and must stay open meanwhile.
class Reading {
public:
    Reading(QSqlDatabase& db, const QString& taxes) : m_db(db), m_taxes(taxes) {}

    // The values are bound by position, so their order must be that of the question marks in the
    // SQL.
    QSqlQuery select(const QString& sql, const QVariantList& values)
    {
        QSqlQuery q(m_db);
        // Has to be set before exec(). The rows are read once from first to last, so the driver
        // need not keep them for going back.
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            fail(q);
        }
        for (int i = 0; i < values.size(); ++i) {
            q.bindValue(i, values.at(i));
        }
        if (!q.exec()) {
            fail(q);
        }
        return q;
    }

    // Starts with " AND", so it can only follow an existing WHERE condition. An empty choice adds
    // nothing and reads both taxes; "C" selects the CSLL, and any other text selects "I". The text
    // of m_taxes itself does not enter the SQL.
    QString taxFilter(const QString& column) const
    {
        if (m_taxes.isEmpty()) {
            return {};
        }
        return QStringLiteral(" AND %1 = '%2'")
            .arg(column, m_taxes == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("I"));
    }

    // A database of an older schema has no register of its own yet.
    bool hasRegister() const
    {
        // Databases differ in the case they report table names in, so the comparison ignores it.
        // This one table stands for the three that read() queries after the test.
        const QStringList tables = m_db.tables();
        return std::any_of(tables.cbegin(), tables.cend(), [](const QString& t) {
            return t.compare(QLatin1String("CONTAPARTEB"), Qt::CaseInsensitive) == 0;
        });
    }

private:
    // Passes the driver's message on. Marked noreturn, as select() goes straight on after the
    // tests that call it.
    [[noreturn]] static void fail(const QSqlQuery& q) { throw std::runtime_error(q.lastError().text().toStdString()); }

    QSqlDatabase& m_db;
    QString m_taxes;
};

} // namespace

PartBLedger PartBLedgerReader::read(QSqlDatabase& db, const QString& company, int year, const QString& taxes)
{
    PartBLedger l;
    l.company = company;
    l.year = year;
    Reading r(db, taxes);
    const double from = classlib::dateToDays(QDate(year - 1, 1, 1));
    // The end is exclusive: for year 2024 the range runs from 1 January 2023 up to but not
    // including 1 January 2025, so a day count with a fraction on 31 December still falls inside.
    const double to = classlib::dateToDays(QDate(year + 1, 1, 1));

    {
        // The LEFT JOIN keeps a movement whose LANCPARTEA row is absent; its code and history are
        // then empty, but its amount still counts in the balance.
        QSqlQuery q =
            r.select(QStringLiteral("SELECT m.NRSEQLALURA, m.CDCONTCTBLB, m.IDTRIBUTO, m.DTLANCAMENT, "
                                    "a.CDLANCAMENT, m.IDTIPOLANC, a.DSHISTLANC, m.VRMOVIMENTO FROM MOVPARTEB m "
                                    "LEFT JOIN LANCPARTEA a ON a.NRSEQLALURA = m.NRSEQLALURA "
                                    "WHERE m.CDEMPRESA = ? AND m.DTLANCAMENT >= ? AND m.DTLANCAMENT < ?")
                         + r.taxFilter(QStringLiteral("m.IDTRIBUTO")),
                     {company, from, to});
        while (q.next()) {
            PartBPartAMovement m;
            m.nrSeqLalurA = q.value(0).toDouble();
            m.account = q.value(1).toString().trimmed();
            m.tax = q.value(2).toString().trimmed();
            m.date = dateOf(q.value(3));
            m.code = q.value(4).toString().trimmed();
            m.kind = q.value(5).toString().trimmed();
            m.history = q.value(6).toString();
            m.signedAmount = centsOf(q.value(7));
            l.partA.append(m);
        }
        // Releases the statement before the next query runs on the same connection.
        q.finish();
    }
    // Sorted here and not in the SQL. The number breaks ties within a day, so the order is the
    // same at each reading; PartBControl::availability() lists its uses in this order, and the
    // check takes the last of them.
    std::sort(l.partA.begin(), l.partA.end(), [](const PartBPartAMovement& a, const PartBPartAMovement& b) {
        return std::tie(a.date, a.nrSeqLalurA) < std::tie(b.date, b.nrSeqLalurA);
    });
    // Without the register, the ledger still carries the Part A movements, and the balance control
    // can be computed from openings of zero.
    if (!r.hasRegister()) {
        return l;
    }

    {
        QSqlQuery q =
            r.select(QStringLiteral("SELECT CDCONTCTBLB, IDTRIBUTO, DSCONTA, DTCRIACAO, CDPADRAORFB, DTLIMITE, NRCNPJ "
                                    "FROM CONTAPARTEB WHERE CDEMPRESA = ?")
                         + r.taxFilter(QStringLiteral("IDTRIBUTO")),
                     {company});
        while (q.next()) {
            PartBAccount a;
            a.account = q.value(0).toString().trimmed();
            a.tax = q.value(1).toString().trimmed();
            a.description = q.value(2).toString();
            a.created = dateOf(q.value(3));
            a.standardCode = q.value(4).toString().trimmed();
            a.limit = dateOf(q.value(5));
            a.cnpj = q.value(6).toString().trimmed();
            l.accounts.append(a);
        }
        q.finish();
    }
    // "I" comes first, then the other taxes by code, then the account: the same order the balance
    // control uses for its rows.
    std::sort(l.accounts.begin(), l.accounts.end(), [](const PartBAccount& a, const PartBAccount& b) {
        const auto order = [](const PartBAccount& x) { return x.tax == QLatin1String("I") ? 0 : 1; };
        return std::forward_as_tuple(order(a), a.tax, a.account) < std::forward_as_tuple(order(b), b.tax, b.account);
    });

    {
        QSqlQuery q = r.select(
            QStringLiteral("SELECT CDCONTCTBLB, IDTRIBUTO, NRANO, VRSALDOINI, IDDCSALDOINI FROM SALDOINIPARTEB "
                           "WHERE CDEMPRESA = ? AND NRANO IN (?, ?)")
                + r.taxFilter(QStringLiteral("IDTRIBUTO")),
            {company, year - 1, year});
        // Left in the order the database returns: opening() searches by account, tax and year, and
        // takes the first match.
        while (q.next()) {
            PartBOpening o;
            o.account = q.value(0).toString().trimmed();
            o.tax = q.value(1).toString().trimmed();
            o.year = q.value(2).toInt();
            o.amount = centsOf(q.value(3));
            // Only "C" makes a credit opening; an empty or null side counts as debit.
            o.side = q.value(4).toString().trimmed() == QLatin1String("C") ? QLatin1Char('C') : QLatin1Char('D');
            l.openings.append(o);
        }
        q.finish();
    }

    {
        QSqlQuery q =
            r.select(QStringLiteral("SELECT NRSEQLANCPARTEB, DTLANCAMENT, CDCONTCTBLB, IDTRIBUTO, VRLANCAMENT, "
                                    "IDINDICADOR, CDCONTCTBLBCTP, DSHISTORICO, IDREALIZACAO FROM LANCPARTEB "
                                    "WHERE CDEMPRESA = ? AND DTLANCAMENT >= ? AND DTLANCAMENT < ?")
                         + r.taxFilter(QStringLiteral("IDTRIBUTO")),
                     {company, from, to});
        while (q.next()) {
            PartBEntry e;
            e.nrSeqLancParteB = q.value(0).toDouble();
            e.date = dateOf(q.value(1));
            e.account = q.value(2).toString().trimmed();
            e.tax = q.value(3).toString().trimmed();
            e.amount = centsOf(q.value(4));
            e.indicator = q.value(5).toString().trimmed();
            e.counterpart = q.value(6).toString().trimmed();
            e.history = q.value(7).toString();
            // Only "S" sets the flag; a null column leaves it false.
            e.deferred = q.value(8).toString().trimmed() == QLatin1String("S");
            l.entries.append(e);
        }
        q.finish();
    }
    // By date and then number, like the Part A movements, so entries of the same day keep a fixed
    // order.
    std::sort(l.entries.begin(), l.entries.end(), [](const PartBEntry& a, const PartBEntry& b) {
        return std::tie(a.date, a.nrSeqLancParteB) < std::tie(b.date, b.nrSeqLancParteB);
    });
    return l;
}

} // namespace ecf

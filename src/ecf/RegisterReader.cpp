/*
 * Builds a Register for one company and year by running a fixed sequence of selects inside a
 * single read transaction. The connection is either opened here from a database path or URL, or
 * borrowed from a caller that already holds a transaction. Adjustments are read first, then their
 * account lines, then the linked entries, each level finding its parent through an index of vector
 * positions filled by the level before. Sorting waits until those indexes are no longer needed,
 * and the losses are computed last, from the accounting profit. Failures of the database, profit
 * and Part B reads are reported as ReadError.
 */
#include "RegisterReader.h"

#include "BoundQuery.h"

#include "StorageUrl.h"

#include "DataPacket.h"
#include "ProfitReader.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <tuple>

namespace ecf {

// The text is kept twice: as a standard string for what(), and as a QString so that message texts
// with accents need no conversion back.
ReadError::ReadError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

// The SQL compares date columns with day counts, so the bounds of the year are converted to that
// scale before they are bound.
double daysOf(const QDate& date)
{
    return classlib::dateToDays(date);
}

QDate dateOfDays(double days)
{
    return classlib::daysToDate(days);
}

// The standard table holds its validity dates as text, in either of two forms: "31/12/2015" is
// taken by the first attempt, "2015-12-31" by the second. Blank text gives a null date, which the
// validity fields use for an open end.
QDate tableDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
        d = QDate::fromString(t, Qt::ISODate);
    }
    return d;
}

// Qt keeps connections in a process-wide table by name, so every reader needs a name of its own;
// the counter is atomic because readers may start in different threads.
QAtomicInt g_serial;

// One read-only connection holding one read transaction for its whole life.
class ReadConnection {
public:
    explicit ReadConnection(const QString& database)
        : m_name(QStringLiteral("lalur-ecf-%1").arg(g_serial.fetchAndAddRelaxed(1)))
    {
        if (database.trimmed().isEmpty()) {
            throw ReadError(QStringLiteral("O banco de dados deve ser informado."));
        }
        m_postgres = storage::isPostgresUrl(database);
        // Only a path can be looked up on disk; a PostgreSQL URL goes straight to the driver, and
        // its failures show up at open().
        if (!m_postgres && !QFileInfo(database).isFile()) {
            throw ReadError(QStringLiteral("O banco de dados %1 não existe.").arg(database));
        }
        m_db = storage::addDatabase(database, m_name);
        if (!m_postgres) {
            // Connect options take effect only when set before open(). The timeout is in
            // milliseconds, so a locked SQLite file is retried for up to 30 seconds.
            m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
        }
        if (!m_db.open()) {
            // The error text is copied before close() drops the handle it comes from. close() is
            // called by hand because the destructor does not run for an object whose constructor
            // throws.
            const QString text = m_db.lastError().text();
            close();
            throw ReadError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2")
                                .arg(storage::shownDatabase(database), text));
        }
        // All later selects must see the same state of the data, or lines could appear for
        // adjustments read before a concurrent change. PostgreSQL needs REPEATABLE READ for that,
        // since its default level takes a new snapshot for each statement; in SQLite a plain
        // transaction keeps the snapshot of its first read.
        exec(m_postgres ? QStringLiteral("BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY")
                        : QStringLiteral("BEGIN"));
        requireSchema(database);
    }

    // A connection already open and inside its read transaction (the server's own); it stays
    // open and the transaction is its owner's.
    explicit ReadConnection(const QSqlDatabase& open) : m_db(open), m_borrowed(true) {}

    ~ReadConnection()
    {
        // A borrowed connection is left exactly as it came: a rollback here would end the
        // transaction of its owner.
        if (m_borrowed) {
            return;
        }
        // The query sits in its own block so that it is destroyed before close() removes the
        // connection. Nothing was written, so a rollback is enough to end the transaction.
        if (m_db.isOpen()) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        close();
    }

    // A copy would make two owners, and each would roll back and remove the same named connection.
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    // Lets the profit and Part B readers run their own queries inside this same transaction, so
    // that their figures agree with the adjustments.
    QSqlDatabase& handle() { return m_db; }

    // A prepared, forward-only query run with the values bound by position.
    QSqlQuery select(const QString& sql, const QVariantList& values)
    {
        // fail() throws, so a driver error passed to this callback leaves as a ReadError and the
        // callers need no check of their own.
        return storage::selectBound(m_db, sql, values, [this](const QSqlError& e) { fail(e); });
    }

private:
    // A register no server has opened since the company's own books came (schema 4) lacks the
    // tables read here: say how to upgrade it rather than fail on a missing column. Read-only,
    // this connection cannot upgrade it itself.
    void requireSchema(const QString& database)
    {
        constexpr int kOldest = 4;
        int version = 0;
        const QStringList tables = m_db.tables();
        // Names are matched without regard to case because PostgreSQL folds unquoted table names
        // to lower case.
        const bool hasVersion = tables.contains(QStringLiteral("VERSAOESQUEMA"), Qt::CaseInsensitive);
        // With neither table the database is not a register at all, which deserves a different
        // message from one that is merely old.
        if (!hasVersion && !tables.contains(QStringLiteral("LANCPARTEA"), Qt::CaseInsensitive)) {
            const QString shown = storage::shownDatabase(database);
            close();
            throw ReadError(QStringLiteral("Não foi possível ler o registro (o banco de dados é do servidor?): %1 não "
                                           "tem as tabelas do registro.")
                                .arg(shown));
        }
        // A register without VERSAOESQUEMA, or with that table empty, keeps version 0 and so is
        // reported as too old below. The block also ends the query before close() can be reached.
        if (hasVersion) {
            QSqlQuery q = select(QStringLiteral("SELECT NRVERSAO FROM VERSAOESQUEMA"), {});
            version = q.next() ? q.value(0).toInt() : 0;
        }
        // Version 3 is refused and version 4 accepted; a later version passes too.
        if (version < kOldest) {
            const QString shown = storage::shownDatabase(database);
            close();
            throw ReadError(QStringLiteral("O banco de dados %1 está na versão %2 do esquema, anterior à que o "
                                           "lalur-ecf lê (%3). Abra-o uma vez com o servidor, que o atualiza "
                                           "(por exemplo: lalur-server --database %1 --check), e tente de novo.")
                                .arg(shown)
                                .arg(version)
                                .arg(kOldest));
        }
    }

    void exec(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql)) {
            fail(q.lastError());
        }
    }

    // Marked as never returning, so code after a call to it may rely on the statement having
    // succeeded.
    [[noreturn]] void fail(const QSqlError& error)
    {
        throw ReadError(
            QStringLiteral("Não foi possível ler o registro (o banco de dados é do servidor?): %1").arg(error.text()));
    }

    // The order matters: QSqlDatabase::removeDatabase() expects no handle or query to be using the
    // connection, so the member is replaced by an empty handle first.
    void close()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    QString m_name;
    QSqlDatabase m_db;
    bool m_postgres = false;
    bool m_borrowed = false;
};

// The state of one read, good for a single run(), which moves the register out at its end. The
// selection and the progress callback are held by reference, so an object of this class must not
// outlive the arguments it was built from.
class Reading {
public:
    // The type of the source picks the ReadConnection constructor: a QString opens a connection of
    // its own, a QSqlDatabase borrows an open one.
    template <typename Source>
    Reading(const RegisterSelection& selection, const std::function<void(int, int)>& progress, const Source& source)
        : m_sel(selection), m_progress(progress), m_conn(source)
    {
        m_reg.company = selection.company;
        m_reg.year = selection.year;
        m_reg.from = QDate(selection.year, 1, 1);
        m_reg.to = QDate(selection.year, 12, 31);
        // Bound by position to the three placeholders of adjustmentFilter(), so order and count
        // must match it. The upper bound is exclusive: for 2024 the range runs from 1 January 2024
        // up to, but not including, 1 January 2025, which keeps a value with a time of day on 31
        // December.
        m_range = {selection.company, daysOf(m_reg.from), daysOf(m_reg.to.addDays(1))};
    }

    // The order of the calls is part of the design. lines() needs the index made by adjustments(),
    // entries() the one made by lines(), and ledger() must know which lines ended up without
    // entries. order() moves elements and so makes both indexes stale; it may run only after their
    // last use.
    Register run()
    {
        step(0);
        company();
        step(1);
        standardCodes();
        step(2);
        adjustments();
        step(3);
        lines();
        step(4);
        entries();
        step(5);
        ledger();
        books();
        changedLinks();
        partB();
        step(6);
        order();
        m_reg.irpj = m_sel.irpj;
        m_reg.csll = m_sel.csll;
        try {
            m_reg.profit = lucro::ProfitReader::read(m_conn.handle(), m_sel.company, m_sel.year);
        } catch (const lucro::ProfitReadError& e) {
            // Callers have one exception type to catch; the text is passed on unchanged.
            throw ReadError(e.message());
        }
        // Needs m_reg.profit, so it cannot move above the profit read.
        losses();
        // A member is not moved implicitly on return; without std::move the whole register would
        // be copied.
        return std::move(m_reg);
    }

private:
    // The highest number passed to step(), not the count of calls: run() reports 0 to 6, and the
    // sorting and profit work still follow the report of 6.
    static constexpr int kSteps = 6;

    // The loss of each period whose accounting profit is known (0 for a profit), so that the
    // Part B check compares it with the period's PF/BC movements.
    void losses()
    {
        for (const QString& id : {QStringLiteral("A00"), QStringLiteral("T01"), QStringLiteral("T02"),
                                  QStringLiteral("T03"), QStringLiteral("T04")}) {
            const auto period = lucro::ProfitPeriod::of(m_sel.year, id);
            for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
                // Skips an identifier that yields no period and a tax that was not selected.
                if (!period || (tax == QLatin1String("I") ? !m_sel.irpj : !m_sel.csll)) {
                    continue;
                }
                const lucro::Demonstration d = lucro::RealProfit::compute(m_reg.profit, *period, tax);
                // A period with no known profit gets no key at all. Storing 0 would instead claim
                // that it had no loss, and the Part B check would compare against that.
                if (d.profitSource != lucro::ProfitSource::Missing) {
                    m_reg.periodLosses.insert(id + QLatin1Char('/') + tax, d.loss());
                }
            }
        }
    }

    void step(int n)
    {
        if (m_progress) {
            m_progress(n, kSteps);
        }
    }

    // Converts a stored amount to cents. One that cannot be converted does not stop the read: it
    // counts as 0 and is noted under its adjustment, with `what` naming the column for the person
    // who has to find it.
    Cents amount(const QVariant& v, double nrSeqLalurA, const QString& what)
    {
        const auto c = money::fromStored(v.toDouble());
        if (!c) {
            m_reg.invalidValues.append({nrSeqLalurA, what});
            return 0;
        }
        return *c;
    }

    // Selects the adjustments of the year and of the taxes read: "a." is LANCPARTEA.
    QString adjustmentFilter() const
    {
        QString where = QStringLiteral("a.CDEMPRESA = ? AND a.DTLANCAMENT >= ? AND a.DTLANCAMENT < ?");
        // Equal flags add no condition, so rows of both taxes come back. The tax is written into
        // the text rather than bound, which keeps the placeholders at the three that m_range
        // fills.
        if (m_sel.irpj != m_sel.csll) {
            where += m_sel.irpj ? QStringLiteral(" AND a.IDTRIBUTO = 'I'") : QStringLiteral(" AND a.IDTRIBUTO = 'C'");
        }
        return where;
    }

    void company()
    {
        QSqlQuery q =
            m_conn.select(QStringLiteral("SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = ?"), {m_sel.company});
        // An unknown company stops the read here, before the larger queries run.
        if (!q.next()) {
            throw ReadError(QStringLiteral("Empresa %1 não cadastrada.").arg(m_sel.company));
        }
        m_reg.companyName = q.value(0).toString().trimmed();
    }

    void standardCodes()
    {
        // Descending order puts "I" before "C", the same tax order the adjustments get.
        QSqlQuery q =
            m_conn.select(QStringLiteral("SELECT IDTRIBUTO, LINHA, CDLANCAMENT, DSLANCAMENT, DTINICIO, DTFIM, "
                                         "DSFORMULA, IDTIPOLANC FROM TABELAPADRAO ORDER BY IDTRIBUTO DESC, LINHA"),
                          {});
        while (q.next()) {
            StandardCode s;
            s.tax = q.value(0).toString().trimmed();
            s.line = q.value(1).toDouble();
            s.code = q.value(2).toString().trimmed();
            s.description = q.value(3).toString();
            s.validFrom = tableDate(q.value(4).toString());
            s.validTo = tableDate(q.value(5).toString());
            s.formula = q.value(6).toString().trimmed();
            s.kind = q.value(7).toString().trimmed();
            m_reg.standardCodes.append(s);
        }
    }

    void adjustments()
    {
        // Left joins keep an adjustment that has no Part B account, no name in the chart or no
        // stored movement. No order is asked of the database; order() sorts in memory at the end.
        QSqlQuery q = m_conn.select(
            QStringLiteral(
                "SELECT a.NRSEQLALURA, a.IDTRIBUTO, a.DTLANCAMENT, a.CDLANCAMENT, a.DSLANCAMENT, a.IDTIPOLANC, "
                "a.IDRELACAO, a.DSHISTLANC, a.VRLANCAMENT, a.CDCONTCTBLB, c.NMCONTCTBL, m.VRMOVIMENTO "
                "FROM LANCPARTEA a LEFT JOIN CONTCTBL c ON c.CDEMPRESA = a.CDEMPRESA AND c.CDCONTCTBL = a.CDCONTCTBLB "
                "LEFT JOIN MOVPARTEB m ON m.NRSEQLALURA = a.NRSEQLALURA WHERE ")
                + adjustmentFilter(),
            m_range);
        while (q.next()) {
            Adjustment a;
            a.nrSeqLalurA = q.value(0).toDouble();
            a.tax = q.value(1).toString().trimmed();
            a.date = dateOfDays(q.value(2).toDouble());
            a.code = q.value(3).toString().trimmed();
            a.description = q.value(4).toString();
            a.kind = q.value(5).toString().trimmed();
            a.relation = q.value(6).toString().trimmed();
            a.history = q.value(7).toString();
            a.amount = amount(q.value(8), a.nrSeqLalurA, QStringLiteral("VRLANCAMENT"));
            a.partBAccount = q.value(9).toString().trimmed();
            a.partBAccountName = q.value(10).toString().trimmed();
            // Null means that no movement is stored, which differs from a stored movement of zero,
            // so the optional stays unset.
            if (!q.value(11).isNull()) {
                a.partBMovement = amount(q.value(11), a.nrSeqLalurA, QStringLiteral("VRMOVIMENTO da Parte B"));
            }
            // Must come before the append: the size at this point is the position the new element
            // will take.
            m_adjustmentIndex.insert(a.nrSeqLalurA, int(m_reg.adjustments.size()));
            m_reg.adjustments.append(std::move(a));
        }
    }

    void lines()
    {
        // The join repeats the adjustment filter so that only lines of the selected year and taxes
        // are fetched.
        QSqlQuery q = m_conn.select(
            QStringLiteral("SELECT l.NRSEQLALURA, l.NRSEQCONTLALURA, l.CDCONTCTBL, l.NMCONTCTBL, l.VRCDCONTCTBL, l.ID "
                           "FROM CONTASLANCPARTEA l JOIN LANCPARTEA a ON a.NRSEQLALURA = l.NRSEQLALURA WHERE ")
                + adjustmentFilter(),
            m_range);
        while (q.next()) {
            // A line is attached only to an adjustment already read; without a parent in the index
            // it is skipped.
            const auto it = m_adjustmentIndex.constFind(q.value(0).toDouble());
            if (it == m_adjustmentIndex.constEnd()) {
                continue;
            }
            // The reference is good for this pass because the adjustments vector no longer grows;
            // only the lines inside it do.
            Adjustment& adj = m_reg.adjustments[*it];
            AccountLine line;
            line.nrSeqContLalurA = q.value(1).toDouble();
            // Not trimmed, unlike the name: ledger() binds this code to its queries and uses it as
            // the key of ledgerMovement.
            line.account = q.value(2).toString();
            line.accountName = q.value(3).toString().trimmed();
            line.amount =
                amount(q.value(4), adj.nrSeqLalurA, QStringLiteral("VRCDCONTCTBL da conta %1").arg(line.account));
            line.side = q.value(5).toString().trimmed();
            // Taken before the append, as with the adjustments. The third line of the adjustment
            // at position 5 is recorded as {5, 2}.
            m_lineIndex.insert(line.nrSeqContLalurA, {*it, int(adj.lines.size())});
            adj.lines.append(std::move(line));
        }
    }

    void entries()
    {
        QSqlQuery q = m_conn.select(
            QStringLiteral("SELECT e.NRSEQCONTLALURA, e.NRSEQLANCLALURA, e.DTLANCCONT, e.NRLANCCONT, e.NRSEQLANC, "
                           "e.DSHISTLANC, e.VRLANCAMENT, e.ID FROM LANCCONTLALUR e "
                           "JOIN CONTASLANCPARTEA l ON l.NRSEQCONTLALURA = e.NRSEQCONTLALURA "
                           "JOIN LANCPARTEA a ON a.NRSEQLALURA = l.NRSEQLALURA WHERE ")
                + adjustmentFilter(),
            m_range);
        const QString debit = QStringLiteral("DB");
        const QString credit = QStringLiteral("CR");
        while (q.next()) {
            const auto it = m_lineIndex.constFind(q.value(0).toDouble());
            if (it == m_lineIndex.constEnd()) {
                continue;
            }
            // Two steps lead to the parent: first the adjustment's position, then the line's
            // position within it.
            Adjustment& adj = m_reg.adjustments[it->first];
            AccountLine& line = adj.lines[it->second];
            LinkedEntry e;
            e.nrSeqLancLalurA = q.value(1).toDouble();
            e.date = dateOfDays(q.value(2).toDouble());
            e.number = q.value(3).toString().trimmed();
            e.item = q.value(4).toString().trimmed();
            e.history = q.value(5).toString();
            e.amount = amount(q.value(6), adj.nrSeqLalurA,
                              QStringLiteral("VRLANCAMENT do lançamento contábil %1").arg(e.number));
            const QString side = q.value(7).toString().trimmed();
            // Shared texts: a register holds hundreds of thousands of entries.
            e.side = side == debit ? debit : side == credit ? credit : side;
            line.entries.append(std::move(e));
        }
    }

    // The month-by-month movement of each account whose line has no entries, for the check.
    void ledger()
    {
        // A set, because several adjustments can use the same account and its movement needs
        // summing only once.
        QSet<QString> accounts;
        for (const Adjustment& a : m_reg.adjustments) {
            for (const AccountLine& l : a.lines) {
                if (l.entries.isEmpty()) {
                    accounts.insert(l.account);
                }
            }
        }
        QStringList sorted(accounts.cbegin(), accounts.cend());
        // The iteration order of a QSet is arbitrary; sorting makes the queries run in the same
        // order each time.
        sorted.sort();
        for (const QString& account : sorted) {
            std::array<Cents, 12> months{};
            // Imported balances replace the general ledger for the account; the two are never
            // added together.
            if (importedMovement(account, months)) {
                m_reg.ledgerMovement.insert(account, months);
                continue;
            }
            QSqlQuery q = m_conn.select(QStringLiteral("SELECT DTLANCCONT, VRLANCAMENT, ID FROM LANCCONTABIL "
                                                       "WHERE CDEMPRESA = ? AND CDCONTCTBL = ? AND DTLANCCONT >= ? "
                                                       "AND DTLANCCONT < ?"),
                                        {m_sel.company, account, m_range.at(1), m_range.at(2)});
            while (q.next()) {
                const int month = dateOfDays(q.value(0).toDouble()).month();
                const Cents value = money::fromStored(q.value(1).toDouble()).value_or(0);
                // Credits add and debits subtract. In March, a DB of 100.00 and a CR of 250.00
                // leave 15000 cents in months[2].
                months[month - 1] += q.value(2).toString().trimmed() == QLatin1String("DB") ? -value : value;
            }
            m_reg.ledgerMovement.insert(account, months);
        }
    }

    // The month-by-month movement from the imported monthly balances (I155); false when the
    // company's books hold none for the account in the year.
    bool importedMovement(const QString& account, std::array<Cents, 12>& months)
    {
        // Adds to the array it is given, so the caller must pass it zeroed; several rows of one
        // month accumulate.
        QSqlQuery q = m_conn.select(QStringLiteral("SELECT DTINICIO, VRDEBITO, VRCREDITO FROM SALDOCONTCTBL "
                                                   "WHERE CDEMPRESA = ? AND CDCONTCTBL = ? AND DTINICIO >= ? "
                                                   "AND DTINICIO < ?"),
                                    {m_sel.company, account, m_range.at(1), m_range.at(2)});
        // Tells an account without rows from one whose debits and credits cancel out: the first
        // falls back to the general ledger, the second keeps its zeros.
        bool any = false;
        while (q.next()) {
            any = true;
            const int month = dateOfDays(q.value(0).toDouble()).month();
            // Credit less debit; the credit is column 2 and the debit column 1, so the indexes run
            // backwards here.
            months[month - 1] += money::fromStored(q.value(2).toDouble()).value_or(0)
                                 - money::fromStored(q.value(1).toDouble()).value_or(0);
        }
        return any;
    }

    // The imported chart's natures and the result balances before closing of the year.
    void books()
    {
        // Accounts with a null or empty nature are left out, so a chart without natures gives an
        // empty hash.
        QSqlQuery n = m_conn.select(QStringLiteral("SELECT CDCONTCTBL, CDNATUREZA FROM CONTCTBL WHERE CDEMPRESA = ? "
                                                   "AND CDNATUREZA IS NOT NULL AND CDNATUREZA <> ''"),
                                    {m_sel.company});
        while (n.next()) {
            m_reg.accountNatures.insert(n.value(0).toString().trimmed(), n.value(1).toString().trimmed());
        }
        // The order by date is needed, not cosmetic: the loop recognises a new result date by
        // comparing it with the last one seen.
        QSqlQuery r = m_conn.select(QStringLiteral("SELECT DTRESULTADO, CDCONTCTBL, VRSALDO, IDDC FROM SALDORESULTADO "
                                                   "WHERE CDEMPRESA = ? AND DTRESULTADO >= ? AND DTRESULTADO < ? "
                                                   "ORDER BY DTRESULTADO"),
                                    m_range);
        while (r.next()) {
            const QDate date = dateOfDays(r.value(0).toDouble());
            if (m_resultDates.isEmpty() || m_resultDates.last() != date) {
                m_resultDates.append(date);
            }
            // The interval starts on the day after the previous result date, or on 1 January for
            // the first. With results on 31 March and 30 June, the March rows cover 1 January to
            // 31 March and the June rows 1 April to 30 June.
            const QDate from = m_resultDates.size() > 1 ? m_resultDates.at(m_resultDates.size() - 2).addDays(1)
                                                        : QDate(date.year(), 1, 1);
            const Cents v = money::fromStored(r.value(2).toDouble()).value_or(0);
            // A debit balance is negated, so that a positive value is a credit.
            m_reg.resultBalances[r.value(1).toString().trimmed()].append(
                {from, date, r.value(3).toString().trimmed() == QLatin1String("D") ? -v : v});
        }
    }
    // The distinct result dates of the whole company, in order, not of each account: an account
    // with no row on 31 March still has its 30 June balance starting on 1 April.
    QVector<QDate> m_resultDates;

    // Links an accepted import changed under them (as lalur-server --check finds them).
    void changedLinks()
    {
        // Being listed in VINCULOALTERADO is not enough: the link must still disagree with the
        // books. It counts when its posting is gone, or when account, side or amount differs. A
        // link that matches again drops out. Half a day either way absorbs fractions in the stored
        // dates, and 0.005 absorbs rounding below half a cent. The search covers the whole
        // company, not only the selected year.
        QSqlQuery q = m_conn.select(
            QStringLiteral(
                "SELECT L.NRSEQLANCLALURA FROM LANCCONTLALUR L JOIN VINCULOALTERADO V ON "
                "V.NRSEQLANCLALURA = L.NRSEQLANCLALURA LEFT JOIN LANCCONTABIL G ON G.CDEMPRESA = L.CDEMPRESA "
                "AND G.NRLANCCONT = L.NRLANCCONT AND G.NRSEQLANC = L.NRSEQLANC "
                "AND G.DTLANCCONT > L.DTLANCCONT - 0.5 AND G.DTLANCCONT < L.DTLANCCONT + 0.5 "
                "WHERE L.CDEMPRESA = ? AND (G.NRLANCCONT IS NULL OR G.CDCONTCTBL <> L.CDCONTCTBL "
                "OR G.ID <> L.ID OR ABS(G.VRLANCAMENT - L.VRLANCAMENT) > 0.005)"),
            {m_sel.company});
        while (q.next()) {
            m_reg.changedLinks.insert(q.value(0).toDouble());
        }
    }

    void partB()
    {
        // The Part B reader takes an empty text for both taxes, so equal flags map to that, in
        // line with adjustmentFilter().
        const QString taxes = m_sel.irpj == m_sel.csll ? QString()
                              : m_sel.irpj             ? QStringLiteral("I")
                                                       : QStringLiteral("C");
        try {
            m_reg.partB = PartBLedgerReader::read(m_conn.handle(), m_sel.company, m_sel.year, taxes);
        } catch (const std::runtime_error& e) {
            // The Part B reader raises a plain std::runtime_error with the driver's text; it is
            // wrapped here to give callers a ReadError that says which part failed.
            throw ReadError(QStringLiteral("Não foi possível ler a Parte B (o banco de dados é do servidor?): %1")
                                .arg(QString::fromStdString(e.what())));
        }
    }

    void order()
    {
        // Works from the inside out: entries, then lines, then adjustments. The row's own number
        // is the last key at each level, so rows equal in everything else still come out in a
        // fixed order.
        for (Adjustment& a : m_reg.adjustments) {
            for (AccountLine& l : a.lines) {
                std::sort(l.entries.begin(), l.entries.end(), [](const LinkedEntry& x, const LinkedEntry& y) {
                    return std::tie(x.date, x.number, x.item, x.nrSeqLancLalurA)
                           < std::tie(y.date, y.number, y.item, y.nrSeqLancLalurA);
                });
            }
            std::sort(a.lines.begin(), a.lines.end(), [](const AccountLine& x, const AccountLine& y) {
                return std::tie(x.account, x.nrSeqContLalurA) < std::tie(y.account, y.nrSeqContLalurA);
            });
        }
        // IRPJ first, then CSLL (then anything else a row may hold).
        const auto taxOrder = [](const Adjustment& a) { return a.tax == QLatin1String("I") ? 0 : 1; };
        std::sort(m_reg.adjustments.begin(), m_reg.adjustments.end(), [&](const Adjustment& x, const Adjustment& y) {
            // std::tie accepts only lvalues, and taxOrder() returns a temporary; forward_as_tuple
            // can hold it because both tuples are used up within this expression.
            return std::forward_as_tuple(taxOrder(x), x.tax, x.date, x.code, x.nrSeqLalurA)
                   < std::forward_as_tuple(taxOrder(y), y.tax, y.date, y.code, y.nrSeqLalurA);
        });
    }

    const RegisterSelection& m_sel;
    const std::function<void(int, int)>& m_progress;
    ReadConnection m_conn;
    Register m_reg;
    QVariantList m_range;
    // From NRSEQLALURA to the position in m_reg.adjustments. Positions are stored rather than
    // pointers because a growing vector may move its elements.
    QHash<double, int> m_adjustmentIndex;
    // From NRSEQCONTLALURA to the adjustment's position and the line's position within it.
    QHash<double, std::pair<int, int>> m_lineIndex;
};

} // namespace

Register RegisterReader::read(const RegisterSelection& selection, const std::function<void(int, int)>& progress)
{
    // Checked before Reading is built, so a bad year fails without opening a connection.
    if (selection.year < 1900 || selection.year > 9999) {
        throw ReadError(QStringLiteral("Ano inválido: %1.").arg(selection.year));
    }
    return Reading(selection, progress, selection.database).run();
}

Register RegisterReader::read(const QSqlDatabase& open, const RegisterSelection& selection)
{
    if (selection.year < 1900 || selection.year > 9999) {
        throw ReadError(QStringLiteral("Ano inválido: %1.").arg(selection.year));
    }
    // The empty callback is a temporary that Reading keeps by reference. It lives until the end of
    // this full expression, so construction and run() must stay in one statement.
    return Reading(selection, {}, open).run();
}

} // namespace ecf

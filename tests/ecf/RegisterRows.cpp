/*
 * Writes rows straight into the server's tables, so that a test can set up exactly the books a
 * register is read from. Rows are tied together by numbers: adjustment returns the one that
 * movement and line take, and line returns the one that link takes, so the calls go in that order.
 * Nothing is derived from one table to another: an adjustment's amount, its movement, its lines
 * and their links agree only if the caller passes values that agree.
 */
#include "RegisterRows.h"

#include "Values.h"

namespace {
// One counter serves adjustments, lines, links and Part B entries, across all objects in the
// process. Numbers therefore never repeat between tables, and they keep rising from test to test:
// use the returned number, not a literal.
double g_nr = 0;
}

RegisterRows::RegisterRows(server::Database& db, const QString& company) : m_db(db), m_company(company)
{
    // A company whose books were imported is there already.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE CDEMPRESA = ?"), {company}).toInt() == 0) {
        m_db.run(QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA) VALUES (?, ?)"),
                 {company, QStringLiteral("Empresa %1").arg(company)});
    }
}

void RegisterRows::standardTables(server::Database& db)
{
    struct Row {
        const char* code;
        const char* kind;
        const char* from;
        const char* to;
        const char* formula;
    };
    const Row rows[] = {
        {"1", "L", "01/01/2014", "", ""},
        {"2", "R", "01/01/2014", "", ""},
        {"2.01", "R", "01/01/2014", "", ""},
        {"2.02", "A", "01/01/2014", "", ""},
        {"2.06", "A", "01/01/2014", "", ""},
        {"2.08", "A", "01/01/2014", "", ""},
        {"2.10", "A", "01/01/2014", "31/12/2019", ""},
        {"2.20", "A", "01/01/2030", "", ""},
        {"3.02", "E", "01/01/2014", "", ""},
        {"4", "L", "01/01/2014", "", "1 + 2"},
        {"5.01", "P", "01/01/2014", "", ""},
    };
    for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
        int line = 0;
        for (const Row& r : rows) {
            // An empty end date or formula is stored as NULL, not as an empty string; the test is
            // on the first character of the literal.
            db.run(
                QStringLiteral("INSERT INTO TABELAPADRAO (IDTRIBUTO, LINHA, CDLANCAMENT, DSLANCAMENT, DTINICIO, DTFIM, "
                               "DSFORMULA, IDTIPOLANC) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {tax, double(++line), QString::fromLatin1(r.code),
                 QStringLiteral("Linha %1").arg(QLatin1String(r.code)), QString::fromLatin1(r.from),
                 *r.to ? QVariant(QString::fromLatin1(r.to)) : QVariant(),
                 *r.formula ? QVariant(QString::fromLatin1(r.formula)) : QVariant(), QString::fromLatin1(r.kind)});
        }
    }
}

// Writes the LANCPARTEA row alone. Naming a Part B account here makes no movement on it; pass the
// same Adj to movement for that. An empty history or account becomes NULL.
double RegisterRows::adjustment(const Adj& a)
{
    const double nr = ++g_nr;
    m_db.run(QStringLiteral(
                 "INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, IDRELACAO, "
                 "DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, NRSEQLALURA) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {m_company, server::values::daysOf(a.date), QString::fromLatin1(a.code), QStringLiteral("Linha"),
              QString::fromLatin1(a.kind), QString::fromLatin1(a.relation),
              a.history.isEmpty() ? QVariant() : QVariant(a.history), a.amount,
              a.partB.isEmpty() ? QVariant() : QVariant(a.partB), a.tax, nr});
    return nr;
}

// The sign comes from the kind: an amount of 100 is stored as 100 for kind A and as -100 for any
// other kind. Pass the amount unsigned, or the sign turns round.
void RegisterRows::movement(double nrLalurA, const Adj& a)
{
    const bool adds = QLatin1String(a.kind) == QLatin1String("A");
    m_db.run(QStringLiteral(
                 "INSERT INTO MOVPARTEB (NRSEQLALURA, CDEMPRESA, CDCONTCTBLB, DTLANCAMENT, IDTRIBUTO, IDTIPOLANC, "
                 "VRMOVIMENTO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {nrLalurA, m_company, a.partB, server::values::daysOf(a.date), a.tax, QString::fromLatin1(a.kind),
              adds ? a.amount : -a.amount});
}

// The sign of the amount picks the side and is also kept in the value: -50 is stored as -50 with
// D, 50 as 50 with C, and zero counts as C. Date and code are fixed at 15 May 2025 and 2.02,
// whatever the adjustment has.
double RegisterRows::line(double nrLalurA, const QString& account, double amount)
{
    const double nr = ++g_nr;
    m_db.run(
        QStringLiteral("INSERT INTO CONTASLANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, CDCONTCTBL, NMCONTCTBL, "
                       "VRCDCONTCTBL, ID, NRSEQLALURA, NRSEQCONTLALURA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {m_company, server::values::daysOf(QDate(2025, 5, 15)), QStringLiteral("2.02"), account,
         QStringLiteral("Conta"), amount, amount < 0 ? QStringLiteral("D") : QStringLiteral("C"), nrLalurA, nr});
    return nr;
}

// Unlike in line, the side is the caller's and the amount is stored as given, so neither is
// adjusted to the other.
void RegisterRows::ledger(const QString& number, const QString& item, const QString& account, double amount,
                          const char* side, const QDate& date)
{
    m_db.run(QStringLiteral(
                 "INSERT INTO LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, DSHISTLANC, "
                 "VRLANCAMENT, ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {m_company, number, item, server::values::daysOf(date), account, QStringLiteral("Partida"), amount,
              QString::fromLatin1(side)});
}

// Takes the number returned by line, not the adjustment's. The posting's values are repeated here
// rather than read from LANCCONTABIL, so a test can pass the same ones as to ledger or let them
// differ on purpose.
void RegisterRows::link(double nrConta, const QString& number, const QString& item, const QString& account,
                        double amount, const char* side, const QDate& date)
{
    m_db.run(QStringLiteral(
                 "INSERT INTO LANCCONTLALUR (CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, DSHISTLANC, "
                 "VRLANCAMENT, ID, NRSEQCONTLALURA, NRSEQLANCLALURA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {m_company, account, server::values::daysOf(date), number, item, QStringLiteral("Partida"), amount,
              QString::fromLatin1(side), nrConta, ++g_nr});
}

// The year is fixed at 2025 in the statement; only the period within it can be chosen.
void RegisterRows::profit(const QString& period, const QString& tax, double amount)
{
    m_db.run(QStringLiteral("INSERT INTO LUCROCONTABIL (CDEMPRESA, NRANO, IDPERIODO, IDTRIBUTO, VRLUCRO) "
                            "VALUES (?, 2025, ?, ?, ?)"),
             {m_company, period, tax, amount});
}

// Creates the account as of 31 December 2020 together with its 2025 opening balance. For the
// opening of another year call partBOpening as well, not this method again, which would insert the
// account a second time.
void RegisterRows::partBAccount(const QString& account, const QString& tax, double opening, const char* side,
                                const QString& standardCode)
{
    m_db.run(QStringLiteral("INSERT INTO CONTAPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, DSCONTA, DTCRIACAO, "
                            "CDPADRAORFB) VALUES (?, ?, ?, ?, ?, ?)"),
             {m_company, account, tax, QStringLiteral("Conta da Parte B"), server::values::daysOf(QDate(2020, 12, 31)),
              standardCode.isEmpty() ? QVariant() : QVariant(standardCode)});
    partBOpening(account, tax, 2025, opening, side);
}

void RegisterRows::partBOpening(const QString& account, const QString& tax, int year, double amount, const char* side)
{
    m_db.run(QStringLiteral("INSERT INTO SALDOINIPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO, VRSALDOINI, "
                            "IDDCSALDOINI) VALUES (?, ?, ?, ?, ?, ?)"),
             {m_company, account, tax, year, amount, QString::fromLatin1(side)});
}

// The entry takes its number from the shared counter but does not return it, so a test has to find
// it by its values. It is always written with IDREALIZACAO N, and an empty counterpart becomes
// NULL.
void RegisterRows::partBEntry(const QString& account, const QString& tax, const char* indicator, double amount,
                              const QDate& date, const QString& counterpart)
{
    m_db.run(QStringLiteral("INSERT INTO LANCPARTEB (NRSEQLANCPARTEB, CDEMPRESA, DTLANCAMENT, CDCONTCTBLB, IDTRIBUTO, "
                            "VRLANCAMENT, IDINDICADOR, CDCONTCTBLBCTP, DSHISTORICO, IDREALIZACAO) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
             {++g_nr, m_company, server::values::daysOf(date), account, tax, amount, QString::fromLatin1(indicator),
              counterpart.isEmpty() ? QVariant() : QVariant(counterpart), QStringLiteral("Lançamento da Parte B")});
}

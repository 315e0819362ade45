/*
 * Looks for stored rows that contradict each other and describes each finding in one sentence; an
 * empty list means nothing was found. check() covers orphan rows, Part B movements and balances,
 * amounts out of range, accounts of linked entries and number sequences. checkAmounts() compares
 * stored amounts with the sums beneath them, and checkAudit() hands over to Audit. The helpers
 * append to one list passed by reference, so findings come out in the order of the calls.
 */
#include "InvariantChecker.h"

#include "EcdImport.h"

#include "Audit.h"
#include "Database.h"
#include "PartB.h"
#include "Values.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace server {

namespace {
// Turns each row of a query into one text. The query selects only the faulty rows, so a row
// returned is a finding.
void collect(Database& db, const QString& sql, const QString& format, QStringList& out)
{
    QSqlQuery& q = db.run(sql);
    while (q.next()) {
        QString text = format;
        for (int i = 0; i < q.record().count(); ++i) {
            // Each arg() fills the lowest placeholder left, so the first column goes to %1, the
            // second to %2 and so on. The format needs as many placeholders as the query has
            // columns, in the same order.
            text = text.arg(q.value(i).toString());
        }
        out << text;
    }
    q.finish();
}

// Amounts are kept to the cent: a difference within half a cent is rounding.
bool differ(double a, double b)
{
    // The extra 1e-9 absorbs binary rounding when the difference is just half a cent. 10.00 and
    // 10.004 agree; 10.00 and 10.01 differ.
    return std::fabs(a - b) > 0.005 + 1e-9;
}

QString money(double v)
{
    // Two decimals with a point and no grouping: 1234.5 reads 1234.50.
    return QString::number(v, 'f', 2);
}

// A line holds the signed sum of its linked entries (a debit counts negative); a line saved
// without entries holds 0.
void checkLineAmounts(Database& db, QStringList& out)
{
    QSqlQuery& q = db.run(QStringLiteral(
        "SELECT C.NRSEQCONTLALURA, C.NRSEQLALURA, C.VRCDCONTCTBL, "
        "(SELECT SUM(CASE WHEN E.ID = 'DB' THEN -E.VRLANCAMENT ELSE E.VRLANCAMENT END) FROM LANCCONTLALUR E "
        "WHERE E.NRSEQCONTLALURA = C.NRSEQCONTLALURA) FROM CONTASLANCPARTEA C ORDER BY C.NRSEQCONTLALURA"));
    while (q.next()) {
        const double amount = q.value(2).toDouble();
        const double sum = q.value(3).toDouble();
        if (differ(amount, sum)) {
            out << QStringLiteral("Conta %1 do lançamento %2: valor %3 difere da soma dos lançamentos contábeis "
                                  "vinculados (%4).")
                       .arg(q.value(0).toString(), q.value(1).toString(), money(amount), money(sum));
        }
    }
    q.finish();
}

// An adjustment of relationship 2 or 3 that has lines holds the absolute value of their sum.
void checkAdjustmentAmounts(Database& db, QStringList& out)
{
    // The inner join leaves out adjustments without lines, whose amount has nothing to be compared
    // with.
    QSqlQuery& q = db.run(
        QStringLiteral("SELECT L.NRSEQLALURA, L.IDRELACAO, L.VRLANCAMENT, SUM(C.VRCDCONTCTBL) FROM LANCPARTEA L "
                       "JOIN CONTASLANCPARTEA C ON C.NRSEQLALURA = L.NRSEQLALURA WHERE L.IDRELACAO IN ('2', '3') "
                       "GROUP BY L.NRSEQLALURA, L.IDRELACAO, L.VRLANCAMENT ORDER BY L.NRSEQLALURA"));
    while (q.next()) {
        const double amount = q.value(2).toDouble();
        // The sign is dropped after summing, not line by line: lines of -100 and 30 call for an
        // adjustment of 70, not 130.
        const double sum = std::fabs(q.value(3).toDouble());
        if (differ(amount, sum)) {
            out << QStringLiteral("Lançamento %1 (relação %2): valor %3 difere do valor absoluto da soma das suas "
                                  "contas (%4).")
                       .arg(q.value(0).toString(), q.value(1).toString(), money(amount), money(sum));
        }
    }
    q.finish();
}
// Money and Part B values are finite and below 10^13, where a double holds their cents
// exactly; the server refuses to write one beyond it, so one found was stored before.
void checkMagnitudes(Database& db, QStringList& out)
{
    // The key is an SQL expression that names the row in the message; a Part B balance has no
    // single number, so its company, account and tax are joined with spaces.
    const struct {
        const char* table;
        const char* key;
        const char* column;
    } columns[] = {{"LANCPARTEA", "NRSEQLALURA", "VRLANCAMENT"},
                   {"CONTASLANCPARTEA", "NRSEQCONTLALURA", "VRCDCONTCTBL"},
                   {"LANCCONTLALUR", "NRSEQLANCLALURA", "VRLANCAMENT"},
                   {"MOVPARTEB", "NRSEQLALURA", "VRMOVIMENTO"},
                   {"SALDOPARTEB", "CDEMPRESA || ' ' || CDCONTCTBLB || ' ' || IDTRIBUTO", "VRSALDO"}};
    for (const auto& c : columns) {
        // Infinity (and NaN on PostgreSQL) is above every bound too.
        QSqlQuery& q = db.run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE ABS(%2) >= ?")
                                  .arg(QLatin1String(c.key), QLatin1String(c.column), QLatin1String(c.table)),
                              {values::kMaxAmount});
        while (q.next()) {
            const double v = q.value(1).toDouble();
            out << QStringLiteral("%1 %2: %3 = %4, %5.")
                       .arg(QLatin1String(c.table), q.value(0).toString(), QLatin1String(c.column),
                            q.value(1).toString(),
                            std::isfinite(v) ? QStringLiteral("acima do limite de 10^13")
                                             : QStringLiteral("valor não finito"));
        }
        q.finish();
    }
}

// Every stored adjustment of relationship 1 or 3 with a Part B account has its movement, with
// its company, account, tax and signed amount; no other adjustment has one.
void checkMovements(Database& db, QStringList& out)
{
    // Starts from the adjustments, so a movement whose adjustment does not exist is not seen here;
    // check() has a query of its own for that.
    QSqlQuery& q = db.run(QStringLiteral(
        "SELECT L.NRSEQLALURA, L.CDEMPRESA, L.CDCONTCTBLB, L.IDTRIBUTO, L.IDTIPOLANC, L.VRLANCAMENT, L.IDRELACAO, "
        "M.NRSEQLALURA, M.CDEMPRESA, M.CDCONTCTBLB, M.IDTRIBUTO, M.VRMOVIMENTO "
        "FROM LANCPARTEA L LEFT JOIN MOVPARTEB M ON M.NRSEQLALURA = L.NRSEQLALURA ORDER BY L.NRSEQLALURA"));
    while (q.next()) {
        const QString nr = q.value(0).toString();
        const QString account = q.value(2).toString().trimmed();
        const QString tax = q.value(3).toString();
        const QString relation = q.value(6).toString();
        // Decides whether the adjustment should have a movement: relation 1 with an account and a
        // tax does, relation 2 does not, and relation 3 with a blank account does not either.
        const bool feeds =
            (relation == QLatin1String("1") || relation == QLatin1String("3")) && !account.isEmpty() && !tax.isEmpty();
        // Column 7 is the join key on the movement's side, null only when no movement was found.
        const bool has = !q.value(7).isNull();
        if (!feeds) {
            if (has) {
                out << QStringLiteral("Movimento da parte B do lançamento %1, que não tem relação 1 ou 3 com conta da "
                                      "parte B.")
                           .arg(nr);
            }
            // Without a movement to expect there is nothing to compare, whether or not a stray one
            // was just reported.
            continue;
        }
        if (!has) {
            out << QStringLiteral("Lançamento %1 (relação %2, conta da parte B %3) sem o seu movimento da parte B.")
                       .arg(nr, relation, account);
            continue;
        }
        // The adjustment is stored without a sign, and its type in IDTIPOLANC gives the one the
        // movement should carry.
        const double expected = PartB::signedAmount(q.value(4).toString(), q.value(5).toDouble());
        const double movement = q.value(11).toDouble();
        // The amount test is written as a negated <= so that a NaN, for which any comparison is
        // false, counts as a difference.
        if (q.value(8).toString() != q.value(1).toString() || q.value(9).toString() != account
            || q.value(10).toString() != tax || !(std::fabs(movement - expected) <= 0.005)) {
            out << QStringLiteral("Movimento da parte B do lançamento %1 (%2, %3, %4, %5) difere do lançamento "
                                  "(%6, %7, %8, %9).")
                       .arg(nr, q.value(8).toString(), q.value(9).toString(), q.value(10).toString(), money(movement),
                            q.value(1).toString(), account, tax, money(expected));
        }
    }
    q.finish();
}

// A line's linked entries are postings of the line's own account: the account the entry
// names, and the account of the posting in the general ledger.
// Part B's own register holds what its methods accept (other writers store its rows too).
void checkPartBRegister(Database& db, QStringList& out)
{
    collect(db,
            QStringLiteral("SELECT CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO FROM SALDOINIPARTEB WHERE VRSALDOINI < 0 "
                           "OR IDDCSALDOINI NOT IN ('D', 'C') ORDER BY 1, 2, 3, 4"),
            QStringLiteral("Saldo inicial da parte B (%1, %2, %3, %4) negativo ou sem o indicador D ou C."), out);
    // NOT (VRLANCAMENT > 0) catches zero as well as negative amounts. The history is tested for
    // null and for empty text, which SQL may treat as different values.
    collect(db,
            QStringLiteral("SELECT NRSEQLANCPARTEB FROM LANCPARTEB WHERE NOT (VRLANCAMENT > 0) OR "
                           "IDINDICADOR NOT IN ('CR', 'DB', 'PF', 'BC') OR DSHISTORICO IS NULL OR DSHISTORICO = '' "
                           "ORDER BY 1"),
            QStringLiteral("Lançamento %1 da parte B sem valor positivo, indicador CR/DB/PF/BC ou histórico."), out);
    // An account is registered by company, code and tax together, so an entry for one tax is
    // reported when its account is registered only for the other.
    collect(db,
            QStringLiteral("SELECT L.NRSEQLANCPARTEB, L.CDCONTCTBLB, L.IDTRIBUTO FROM LANCPARTEB L WHERE NOT EXISTS "
                           "(SELECT 1 FROM CONTAPARTEB C WHERE C.CDEMPRESA = L.CDEMPRESA AND "
                           "C.CDCONTCTBLB = L.CDCONTCTBLB AND C.IDTRIBUTO = L.IDTRIBUTO) ORDER BY 1"),
            QStringLiteral("Lançamento %1 da parte B numa conta sem cadastro na parte B (%2, %3)."), out);
    // The counterpart is optional, so null and empty ones are passed over; one that is given has
    // to be registered under the same company and tax as the entry.
    collect(db,
            QStringLiteral("SELECT L.NRSEQLANCPARTEB, L.CDCONTCTBLBCTP, L.IDTRIBUTO FROM LANCPARTEB L "
                           "WHERE L.CDCONTCTBLBCTP IS NOT NULL AND L.CDCONTCTBLBCTP <> '' AND NOT EXISTS "
                           "(SELECT 1 FROM CONTAPARTEB C WHERE C.CDEMPRESA = L.CDEMPRESA AND "
                           "C.CDCONTCTBLB = L.CDCONTCTBLBCTP AND C.IDTRIBUTO = L.IDTRIBUTO) ORDER BY 1"),
            QStringLiteral("Lançamento %1 da parte B com contrapartida sem cadastro na parte B (%2, %3)."), out);
}

void checkEntryAccounts(Database& db, QStringList& out)
{
    // Compares the account written in the entry with that of its line. Entries that name no
    // account are passed over, and the inner join leaves those without a line to the orphan query
    // in check().
    collect(db,
            QStringLiteral("SELECT E.NRSEQLANCLALURA, E.CDCONTCTBL, C.NRSEQCONTLALURA, C.CDCONTCTBL "
                           "FROM LANCCONTLALUR E JOIN CONTASLANCPARTEA C ON C.NRSEQCONTLALURA = E.NRSEQCONTLALURA "
                           "WHERE E.CDCONTCTBL IS NOT NULL AND E.CDCONTCTBL <> '' AND E.CDCONTCTBL <> C.CDCONTCTBL "
                           "ORDER BY E.NRSEQLANCLALURA"),
            QStringLiteral("Lançamento contábil vinculado %1 é da conta %2, mas a sua conta %3 é %4."), out);
    // Compares the account in the general ledger with that of the line, finding the posting by the
    // same keys and half-day window as EcdImport::changedLinks(). An entry without a ledger row
    // does not appear here; the loop below reports it if an import flagged it.
    collect(db,
            QStringLiteral("SELECT E.NRSEQLANCLALURA, E.NRLANCCONT, E.NRSEQLANC, G.CDCONTCTBL, C.NRSEQCONTLALURA, "
                           "C.CDCONTCTBL FROM LANCCONTLALUR E "
                           "JOIN CONTASLANCPARTEA C ON C.NRSEQCONTLALURA = E.NRSEQCONTLALURA "
                           "JOIN LANCCONTABIL G ON G.CDEMPRESA = E.CDEMPRESA AND G.NRLANCCONT = E.NRLANCCONT "
                           "AND G.NRSEQLANC = E.NRSEQLANC AND G.DTLANCCONT > E.DTLANCCONT - 0.5 "
                           "AND G.DTLANCCONT < E.DTLANCCONT + 0.5 WHERE G.CDCONTCTBL <> C.CDCONTCTBL "
                           "ORDER BY E.NRSEQLANCLALURA"),
            QStringLiteral("Lançamento contábil vinculado %1 (partida %2/%3) é um lançamento da conta %4, mas a sua "
                           "conta %5 é %6."),
            out);
    // A linked posting that an accepted import of the company's ECD took away or changed.
    for (const QString& link : EcdImport::changedLinks(db, QStringLiteral(""), -1e9, 1e9, true)) {
        out << QStringLiteral("Lançamento contábil vinculado mudou no razão: %1.").arg(link);
    }
}
} // namespace

// Runs the structural checks inside one transaction. The sums of lines and adjustments are not
// among them; checkAmounts() has those.
QStringList InvariantChecker::check(Database& db)
{
    QStringList out;
    Transaction t(db, false);
    // The three orphan queries walk the levels one by one: lines without an adjustment, linked
    // entries without a line, and movements without an adjustment.
    collect(db,
            QStringLiteral("SELECT C.NRSEQCONTLALURA, C.NRSEQLALURA FROM CONTASLANCPARTEA C WHERE NOT EXISTS "
                           "(SELECT 1 FROM LANCPARTEA L WHERE L.NRSEQLALURA = C.NRSEQLALURA)"),
            QStringLiteral("Conta %1 sem o lançamento %2."), out);
    collect(db,
            QStringLiteral("SELECT E.NRSEQLANCLALURA, E.NRSEQCONTLALURA FROM LANCCONTLALUR E WHERE NOT EXISTS "
                           "(SELECT 1 FROM CONTASLANCPARTEA C WHERE C.NRSEQCONTLALURA = E.NRSEQCONTLALURA)"),
            QStringLiteral("Lançamento contábil vinculado %1 sem a conta %2."), out);
    collect(db,
            QStringLiteral("SELECT M.NRSEQLALURA FROM MOVPARTEB M WHERE NOT EXISTS "
                           "(SELECT 1 FROM LANCPARTEA L WHERE L.NRSEQLALURA = M.NRSEQLALURA)"),
            QStringLiteral("Movimento da parte B sem o lançamento %1."), out);
    {
        // A Part B balance has to equal the sum of its movements. With no movements the sum is
        // null and reads as 0, so only a zero balance passes. The tolerance of 1e-6 is much
        // tighter than the half cent of differ(): a balance of 50.004 against a sum of 50.00 is
        // reported, though both print as 50.00.
        QSqlQuery& q = db.run(
            QStringLiteral("SELECT S.CDEMPRESA, S.CDCONTCTBLB, S.IDTRIBUTO, S.VRSALDO, "
                           "(SELECT SUM(M.VRMOVIMENTO) FROM MOVPARTEB M WHERE M.CDEMPRESA = S.CDEMPRESA "
                           "AND M.CDCONTCTBLB = S.CDCONTCTBLB AND M.IDTRIBUTO = S.IDTRIBUTO) FROM SALDOPARTEB S"));
        while (q.next()) {
            const double balance = q.value(3).toDouble();
            const double sum = q.value(4).toDouble();
            if (std::fabs(balance - sum) > 1e-6) {
                out << QStringLiteral("Saldo da parte B (%1, %2, %3) = %4 difere da soma dos movimentos %5.")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                           .arg(balance, 0, 'f', 2)
                           .arg(sum, 0, 'f', 2);
            }
        }
        q.finish();
    }
    // The opposite direction of the query above, which starts from the balances and so cannot see
    // movements that have none. DISTINCT gives one finding for each account, however many
    // movements it has.
    collect(db,
            QStringLiteral("SELECT DISTINCT M.CDEMPRESA, M.CDCONTCTBLB, M.IDTRIBUTO FROM MOVPARTEB M WHERE NOT EXISTS "
                           "(SELECT 1 FROM SALDOPARTEB S WHERE S.CDEMPRESA = M.CDEMPRESA AND "
                           "S.CDCONTCTBLB = M.CDCONTCTBLB AND S.IDTRIBUTO = M.IDTRIBUTO)"),
            QStringLiteral("Conta da parte B (%1, %2, %3) com movimentos e sem saldo."), out);
    checkMovements(db, out);
    checkMagnitudes(db, out);
    // The sign of an adjustment comes from its type, as checkMovements() computes it, so a
    // negative amount would turn it around.
    collect(
        db,
        QStringLiteral("SELECT NRSEQLALURA, VRLANCAMENT FROM LANCPARTEA WHERE VRLANCAMENT < 0 ORDER BY NRSEQLALURA"),
        QStringLiteral("Lançamento %1 com valor negativo (%2): o valor de um lançamento é gravado sem sinal."), out);
    checkEntryAccounts(db, out);
    checkPartBRegister(db, out);
    // Each name serves twice: as the key column of its table and as the NMSEQUENCIA of its row in
    // SEQUENCIA.
    const struct {
        const char* sequence;
        const char* table;
    } numbered[] = {{"NRSEQLALURA", "LANCPARTEA"},
                    {"NRSEQCONTLALURA", "CONTASLANCPARTEA"},
                    {"NRSEQLANCLALURA", "LANCCONTLALUR"},
                    {"NRSEQLANCPARTEB", "LANCPARTEB"}};
    for (const auto& n : numbered) {
        const QString seq = QString::fromLatin1(n.sequence);
        // MAX over an empty table is null and reads as 0, so a table without rows gives no finding
        // while its sequence is at 0 or above.
        const double stored =
            db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(seq, QString::fromLatin1(n.table))).toDouble();
        const double last =
            db.scalar(QStringLiteral("SELECT NRULTIMO FROM SEQUENCIA WHERE NMSEQUENCIA = ?"), {seq}).toDouble();
        // A sequence behind its table would give out numbers already in use. With a highest key of
        // 120, a sequence at 118 is reported; at 120 or above it passes, since gaps are allowed.
        if (stored > last) {
            out << QStringLiteral("O maior %1 gravado (%2) está acima da sequência (%3).")
                       .arg(seq)
                       .arg(stored)
                       .arg(last);
        }
    }
    t.commit();
    return out;
}

// Compares amounts at two levels, the linked entries against their line and then the lines against
// their adjustment, so one wrong line amount can show up in both. check() does not call it; a
// caller who wants both sets of findings has to run both.
QStringList InvariantChecker::checkAmounts(Database& db)
{
    QStringList out;
    Transaction t(db, false);
    checkLineAmounts(db, out);
    checkAdjustmentAmounts(db, out);
    return out;
}

} // namespace server

namespace server {

// Opens no transaction of its own, unlike the two methods above; the findings are those
// Audit::check() adds to the list.
QStringList InvariantChecker::checkAudit(Database& db)
{
    QStringList out;
    Audit::check(db, out);
    return out;
}

} // namespace server

/*
 * Keeps one MOVPARTEB row for each adjustment that feeds Part B, and the SALDOPARTEB balances
 * summed from those rows. A change first replaces the movement and then calls recompute(), which
 * sums all the movements afresh instead of adding a difference, so an earlier error in a balance
 * does not carry on. The methods that write take the lock first, and m_locked then stays true for
 * the life of the object: one used again in a later transaction would not ask for the lock again.
 * Rows written or deleted are reported to the audit journal when the database has one.
 */
#include "PartB.h"

#include "Audit.h"
#include "Database.h"
#include "RpcError.h"
#include "Values.h"

#include <QSqlQuery>
#include <cmath>

namespace server {

// Kinds are compared exactly. One outside the three still gets its movement row, with zero, and so
// a balance row too, because recompute() goes by the count of movements and not by their sum.
double PartB::signedAmount(const QString& kind, double amount)
{
    if (kind == QLatin1String("A")) {
        return amount;
    }
    if (kind == QLatin1String("E") || kind == QLatin1String("P")) {
        return -amount;
    }
    return 0.0;
}

void PartB::lock()
{
    // Movements and balances are read, summed and rewritten: two writers at once would each
    // miss the other's movement (or insert the same balance row twice).
    if (!m_locked) {
        // The flag is set only after the call returns, so a lock that failed with an exception is
        // asked for again.
        m_db.lockForWriting(QStringLiteral("SALDOPARTEB"));
        m_locked = true;
    }
}

// The second count finds movements left from before: when a relation changes from 1 to 2 the first
// count is 0 but the second is 1, and the old movement still gets removed.
bool PartB::touches(double nrSeqLalurA)
{
    // One statement: this runs for every adjustment saved.
    return m_db.scalar(QStringLiteral(
                           "SELECT (SELECT COUNT(*) FROM LANCPARTEA WHERE NRSEQLALURA = ? "
                           "AND IDRELACAO IN ('1', '3')) + (SELECT COUNT(*) FROM MOVPARTEB WHERE NRSEQLALURA = ?)"),
                       {nrSeqLalurA, nrSeqLalurA})
               .toInt()
           > 0;
}

void PartB::updateFromAdjustment(double nrSeqLalurA)
{
    // Most adjustments have no Part B side: they need neither the lock nor a rewrite.
    if (!m_locked && !touches(nrSeqLalurA)) {
        return;
    }
    lock();
    QSqlQuery& q = m_db.run(QStringLiteral("SELECT CDEMPRESA, CDCONTCTBLB, DTLANCAMENT, IDTRIBUTO, IDTIPOLANC, "
                                           "VRLANCAMENT, IDRELACAO FROM LANCPARTEA WHERE NRSEQLALURA = ?"),
                            {nrSeqLalurA});
    // The adjustment is no longer stored, so its movement must go as well.
    if (!q.next()) {
        q.finish();
        removeMovement(nrSeqLalurA);
        return;
    }
    const QString company = q.value(0).toString();
    const QString account = q.value(1).toString().trimmed();
    const QVariant date = q.value(2);
    const QString tax = q.value(3).toString();
    const QString kind = q.value(4).toString();
    const double amount = q.value(5).toDouble();
    const QString relation = q.value(6).toString();
    q.finish();
    const bool hasMovement = (relation.startsWith(QLatin1Char('1')) || relation.startsWith(QLatin1Char('3')))
                             && !account.isEmpty() && !tax.isEmpty();
    if (!hasMovement) {
        removeMovement(nrSeqLalurA);
        return;
    }
    // Removed and inserted rather than updated, because the old movement may belong to another
    // account or tax. If it moves from account X to Y, this call recomputes X and the recompute()
    // at the end does Y.
    removeMovement(nrSeqLalurA);
    const QVariantList movement{nrSeqLalurA, company, account, date, tax, kind, signedAmount(kind, amount)};
    m_db.run(QStringLiteral("INSERT INTO MOVPARTEB (NRSEQLALURA, CDEMPRESA, CDCONTCTBLB, DTLANCAMENT, IDTRIBUTO, "
                            "IDTIPOLANC, VRMOVIMENTO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             movement);
    // Reported as a new row, without a before: removeMovement() has already reported the deletion
    // of the old one.
    report(QStringLiteral("MOVPARTEB"), nullptr,
           {QStringLiteral("NRSEQLALURA"), QStringLiteral("CDEMPRESA"), QStringLiteral("CDCONTCTBLB"),
            QStringLiteral("DTLANCAMENT"), QStringLiteral("IDTRIBUTO"), QStringLiteral("IDTIPOLANC"),
            QStringLiteral("VRMOVIMENTO")},
           movement);
    recompute(company, account, tax);
}

void PartB::removeMovement(double nrSeqLalurA)
{
    lock();
    // Read before the DELETE, as the stored row alone tells which balance it fed; the adjustment
    // may name another account by now. Without a row no balance changes.
    const std::optional<QVariantList> stored =
        row(QStringLiteral("MOVPARTEB"), QStringLiteral("NRSEQLALURA"), {nrSeqLalurA});
    if (!stored) {
        return;
    }
    const QStringList& names = m_db.columns(QStringLiteral("MOVPARTEB"));
    const QString company = stored->at(names.indexOf(QStringLiteral("CDEMPRESA"))).toString();
    const QString account = stored->at(names.indexOf(QStringLiteral("CDCONTCTBLB"))).toString();
    const QString tax = stored->at(names.indexOf(QStringLiteral("IDTRIBUTO"))).toString();
    m_db.run(QStringLiteral("DELETE FROM MOVPARTEB WHERE NRSEQLALURA = ?"), {nrSeqLalurA});
    if (AuditJournal* journal = m_db.journal()) {
        journal->changed(QStringLiteral("MOVPARTEB"), names, &*stored, nullptr);
    }
    recompute(company, account, tax);
}

// Taxes are taken from the balances as well as the movements, so that a balance whose movements
// are all gone is found and deleted. UNION drops the duplicates.
void PartB::recomputeAccount(const QString& company, const QString& account)
{
    lock();
    QStringList taxes;
    QSqlQuery& q =
        m_db.run(QStringLiteral("SELECT IDTRIBUTO FROM MOVPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? "
                                "UNION SELECT IDTRIBUTO FROM SALDOPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ?"),
                 {company, account, company, account});
    while (q.next()) {
        taxes << q.value(0).toString();
    }
    q.finish();
    for (const QString& tax : taxes) {
        recompute(company, account, tax);
    }
}

void PartB::recompute(const QString& company, const QString& account, const QString& tax)
{
    lock();
    QSqlQuery& q = m_db.run(QStringLiteral("SELECT COUNT(*), SUM(VRMOVIMENTO) FROM MOVPARTEB "
                                           "WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?"),
                            {company, account, tax});
    q.next();
    // The count tells "no movements" from "movements that cancel out": SUM over no rows is NULL
    // and reads as 0.0, as +50 and -50 do, but only the second case keeps a balance row.
    const int count = q.value(0).toInt();
    const double sum = q.value(1).toDouble();
    q.finish();
    if (!values::isAmount(sum)) {
        // A balance beyond the limit is refused where it grows; one stored before may shrink.
        const double stored = m_db.scalar(QStringLiteral("SELECT VRSALDO FROM SALDOPARTEB WHERE CDEMPRESA = ? AND "
                                                         "CDCONTCTBLB = ? AND IDTRIBUTO = ?"),
                                          {company, account, tax})
                                  .toDouble();
        // With a limit of 1000 and 1500 stored, a sum of 1200 passes, while 1500 or 1600 is
        // refused. Without a stored balance the comparison is with 0, so any sum beyond the limit
        // is refused. The movement is already rewritten at this point: that nothing is saved
        // depends on the caller's transaction being rolled back.
        if (!(std::fabs(sum) < std::fabs(stored))) {
            throw rpc::RpcError(rpc::ServerRefusal,
                                QStringLiteral("O saldo da parte B da conta %1 (%2) passaria a %3, além do limite de "
                                               "%4 em módulo, exato em centavos. Nada foi gravado.")
                                    .arg(account, tax, QString::number(sum, 'f', 2), values::maxAmountText()));
        }
    }
    const QVariantList balanceKey{company, account, tax};
    // The balance as it was, for the audit: the statements below replace it.
    const std::optional<QVariantList> before =
        m_db.journal() ? row(QStringLiteral("SALDOPARTEB"),
                             QStringLiteral("CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO"), balanceKey)
                       : std::nullopt;
    m_db.run(QStringLiteral("DELETE FROM SALDOPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?"),
             balanceKey);
    const QVariantList balance{company, account, tax, sum};
    if (count > 0) {
        m_db.run(
            QStringLiteral("INSERT INTO SALDOPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, VRSALDO) VALUES (?, ?, ?, ?)"),
            balance);
    }
    if (before || count > 0) {
        report(QStringLiteral("SALDOPARTEB"), before ? &*before : nullptr,
               {QStringLiteral("CDEMPRESA"), QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO"),
                QStringLiteral("VRSALDO")},
               count > 0 ? balance : QVariantList());
    }
}

// `where` may hold several conditions with the last column left bare: "A = ? AND B" becomes "A = ?
// AND B = ?", so binds needs one value for each column. Only the first matching row is returned.
std::optional<QVariantList> PartB::row(const QString& table, const QString& where, const QVariantList& binds)
{
    QSqlQuery& q = m_db.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(m_db.columns(table).join(QStringLiteral(", ")), table, where),
                            binds);
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    QVariantList out;
    for (qsizetype i = 0; i < m_db.columns(table).size(); ++i) {
        out << q.value(int(i));
    }
    q.finish();
    return out;
}

void PartB::report(const QString& table, const QVariantList* before, const QStringList& written,
                   const QVariantList& values)
{
    AuditJournal* journal = m_db.journal();
    if (!journal) {
        return;
    }
    // The written columns in the table's order; the others are null.
    const QStringList& names = m_db.columns(table);
    QVariantList after(names.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The written names must be spelled as columns() gives them: indexOf() returns -1 for an
        // unknown one, which is no valid index.
        after[names.indexOf(written.at(i))] = values.at(i);
    }
    journal->changed(table, names, before, values.isEmpty() ? nullptr : &after);
}

} // namespace server

#include "InvariantChecker.h"

#include "Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace server {

namespace {
void collect(Database& db, const QString& sql, const QString& format, QStringList& out)
{
    QSqlQuery& q = db.run(sql);
    while (q.next()) {
        QString text = format;
        for (int i = 0; i < q.record().count(); ++i) {
            text = text.arg(q.value(i).toString());
        }
        out << text;
    }
    q.finish();
}

// Amounts are kept to the cent: a difference within half a cent is rounding.
bool differ(double a, double b)
{
    return std::fabs(a - b) > 0.005 + 1e-9;
}

QString money(double v)
{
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
    QSqlQuery& q = db.run(QStringLiteral(
        "SELECT L.NRSEQLALURA, L.IDRELACAO, L.VRLANCAMENT, SUM(C.VRCDCONTCTBL) FROM LANCPARTEA L "
        "JOIN CONTASLANCPARTEA C ON C.NRSEQLALURA = L.NRSEQLALURA WHERE L.IDRELACAO IN ('2', '3') "
        "GROUP BY L.NRSEQLALURA, L.IDRELACAO, L.VRLANCAMENT ORDER BY L.NRSEQLALURA"));
    while (q.next()) {
        const double amount = q.value(2).toDouble();
        const double sum = std::fabs(q.value(3).toDouble());
        if (differ(amount, sum)) {
            out << QStringLiteral("Lançamento %1 (relação %2): valor %3 difere do valor absoluto da soma das suas "
                                  "contas (%4).")
                       .arg(q.value(0).toString(), q.value(1).toString(), money(amount), money(sum));
        }
    }
    q.finish();
}
} // namespace

QStringList InvariantChecker::check(Database& db)
{
    QStringList out;
    Transaction t(db, false);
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
        QSqlQuery& q = db.run(QStringLiteral(
            "SELECT S.CDEMPRESA, S.CDCONTCTBLB, S.IDTRIBUTO, S.VRSALDO, "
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
    collect(db,
            QStringLiteral("SELECT DISTINCT M.CDEMPRESA, M.CDCONTCTBLB, M.IDTRIBUTO FROM MOVPARTEB M WHERE NOT EXISTS "
                           "(SELECT 1 FROM SALDOPARTEB S WHERE S.CDEMPRESA = M.CDEMPRESA AND "
                           "S.CDCONTCTBLB = M.CDCONTCTBLB AND S.IDTRIBUTO = M.IDTRIBUTO)"),
            QStringLiteral("Conta da parte B (%1, %2, %3) com movimentos e sem saldo."), out);
    const struct {
        const char* sequence;
        const char* table;
    } numbered[] = {{"NRSEQLALURA", "LANCPARTEA"}, {"NRSEQCONTLALURA", "CONTASLANCPARTEA"},
                    {"NRSEQLANCLALURA", "LANCCONTLALUR"}};
    for (const auto& n : numbered) {
        const QString seq = QString::fromLatin1(n.sequence);
        const double stored =
            db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(seq, QString::fromLatin1(n.table))).toDouble();
        const double last = db.scalar(QStringLiteral("SELECT NRULTIMO FROM SEQUENCIA WHERE NMSEQUENCIA = ?"), {seq}).toDouble();
        if (stored > last) {
            out << QStringLiteral("O maior %1 gravado (%2) está acima da sequência (%3).").arg(seq).arg(stored).arg(last);
        }
    }
    t.commit();
    return out;
}

QStringList InvariantChecker::checkAmounts(Database& db)
{
    QStringList out;
    Transaction t(db, false);
    checkLineAmounts(db, out);
    checkAdjustmentAmounts(db, out);
    return out;
}

} // namespace server

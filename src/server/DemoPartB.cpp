/*
 * Inserts a Part B account and its opening balance for the demo fills, one statement each, leaving
 * the transaction to the caller.
 */
#include "DemoPartB.h"

#include "Database.h"
#include "Values.h"

namespace server::demopartb {

void account(Database& db, const QString& company, const QString& code, const QString& tax, const QString& description,
             const QDate& created, const QString& standardCode)
{
    // An empty standard code becomes NULL; the limit date and NRCNPJ are NULL for each account
    // made here.
    db.run(
        QStringLiteral("INSERT INTO CONTAPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, DSCONTA, DTCRIACAO, CDPADRAORFB, "
                       "DTLIMITE, NRCNPJ) VALUES (?, ?, ?, ?, ?, ?, NULL, NULL)"),
        {company, code, tax, description, values::daysOf(created),
         standardCode.isEmpty() ? QVariant() : QVariant(standardCode)});
}

void opening(Database& db, const QString& company, const QString& code, const QString& tax, int year, double amount,
             const QString& side)
{
    // The side is stored beside the amount, so 500 with D is a debit opening.
    db.run(QStringLiteral("INSERT INTO SALDOINIPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO, VRSALDOINI, "
                          "IDDCSALDOINI) VALUES (?, ?, ?, ?, ?, ?)"),
           {company, code, tax, year, amount, side});
}

} // namespace server::demopartb

#pragma once

// Rows of the three change sets in the server's field order, and change sets made of them,
// for the tests that talk to the service or the server without a screen.

#include "DataPacket.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace testsupport {

// A day of the current year, as a day count.
double dayOfYear(int month, int dayOfMonth);

// LANCPARTEA: an adjustment of company "01", code "2.12".
classlib::TRow adjustmentRow(double nr, const QString& relation, const QString& kind, const QString& tax, double date,
                             const QString& history, double amount, const QString& partB);
// CONTASLANCPARTEA: an account line of company "01"; the side follows the amount's sign.
classlib::TRow lineRow(double nrLalurA, double nrConta, double date, const QString& account, double amount,
                       const QString& accountName = QStringLiteral("Conta do ajuste"));
// A ledger item of company "01" as getLancContAut lists it (the fields of cdsReplicacao).
classlib::TRow ledgerItem(const QString& account, double date, const QString& nrLanc, double amount,
                          const QString& side = QStringLiteral("DB"),
                          const QString& history = QStringLiteral("Brindes"));
// LANCCONTA: an entry row made of a ledger item, linked to the line nrConta.
classlib::TRow entryRow(const classlib::TRow& ledgerItem, double nrConta, double nrLanc);

classlib::TDelta insertDelta(const classlib::TFieldDefs& fields, const QVector<classlib::TRow>& rows);
classlib::TDelta updateDelta(const classlib::TFieldDefs& fields, const classlib::TRow& oldRow,
                             const classlib::TRow& newRow);
classlib::TDelta deleteDelta(const classlib::TFieldDefs& fields, const QVector<classlib::TRow>& rows);

} // namespace testsupport

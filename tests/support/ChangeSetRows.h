#pragma once

#include "DataPacket.h"

#include <QString>

// Rows of the three change sets in the packets' field order (layouts::lancParteA(),
// contasLancParteA(), lancCont()) and the change sets made of them, for the tests that send
// change sets to the server themselves. Company "01", code "2.12".
namespace testsupport {

// A null partB is a null CDCONTCTBLB; an empty one is an empty text.
classlib::TRow adjustmentRow(double nr, const QString& relation, const QString& kind, const QString& tax, double date,
                             const QString& history, double amount, const QString& partB);
classlib::TRow lineRow(double nrLalurA, double nrConta, double date, const QString& account, const QString& name,
                       double amount);
// A linked entry of posting "900123" item 1 ("Brindes"), a debit.
classlib::TRow entryRow(double nrConta, double nrLanc, double date, const QString& account, double amount);

classlib::TDelta insertDelta(const classlib::TFieldDefs& fields, const QVector<classlib::TRow>& rows);
classlib::TDelta updateDelta(const classlib::TFieldDefs& fields, const classlib::TRow& oldRow,
                             const classlib::TRow& newRow);
classlib::TDelta deleteDelta(const classlib::TFieldDefs& fields, const QVector<classlib::TRow>& rows);

} // namespace testsupport

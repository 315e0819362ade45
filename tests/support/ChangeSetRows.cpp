/*
 * Builds change sets by hand: three functions lay out the values of one row, and three wrap rows
 * into a TDelta as inserts, updates or deletes. A row carries no field names, so position alone
 * ties a value to its field, and the caller must pass the field definitions that match the row. An
 * insert leaves the old row empty, a delete the new one, and an update fills both.
 */
#include "ChangeSetRows.h"

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;

namespace testsupport {

TRow adjustmentRow(double nr, const QString& relation, const QString& kind, const QString& tax, double date,
                   const QString& history, double amount, const QString& partB)
{
    return {QStringLiteral("01"),
            date,
            QStringLiteral("2.12"),
            QStringLiteral("Outras adições"),
            kind,
            relation,
            history,
            amount,
            partB.isNull() ? QVariant() : QVariant(partB),
            tax,
            nr};
}

TRow lineRow(double nrLalurA, double nrConta, double date, const QString& account, const QString& name, double amount)
{
    // The side follows the sign and the amount keeps it: -50 gives -50 with "D", while 0 counts as
    // "C".
    return {QStringLiteral("01"),
            date,
            QStringLiteral("2.12"),
            account,
            name,
            amount,
            amount < 0 ? QStringLiteral("D") : QStringLiteral("C"),
            nrLalurA,
            nrConta};
}

TRow entryRow(double nrConta, double nrLanc, double date, const QString& account, double amount)
{
    return {QStringLiteral("01"),
            account,
            date,
            QStringLiteral("900123"),
            QStringLiteral("1"),
            QStringLiteral("Brindes"),
            amount,
            QStringLiteral("DB"),
            nrConta,
            nrLanc};
}

TDelta insertDelta(const classlib::TFieldDefs& fields, const QVector<TRow>& rows)
{
    // One entry per row in the order given; no rows give a change set without entries.
    QVector<TDeltaRow> out;
    for (const TRow& r : rows) {
        out.append(TDeltaRow{TDeltaRow::Op::Insert, {}, r});
    }
    return TDelta(fields, out);
}

TDelta updateDelta(const classlib::TFieldDefs& fields, const TRow& oldRow, const TRow& newRow)
{
    return TDelta(fields, {TDeltaRow{TDeltaRow::Op::Update, oldRow, newRow}});
}

TDelta deleteDelta(const classlib::TFieldDefs& fields, const QVector<TRow>& rows)
{
    QVector<TDeltaRow> out;
    for (const TRow& r : rows) {
        out.append(TDeltaRow{TDeltaRow::Op::Delete, r, {}});
    }
    return TDelta(fields, out);
}

} // namespace testsupport

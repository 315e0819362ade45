#include "ChangeSetRows.h"

namespace testsupport {

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;

double dayOfYear(int month, int dayOfMonth)
{
    return classlib::dateToDays(QDate(QDate::currentDate().year(), month, dayOfMonth));
}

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

TRow lineRow(double nrLalurA, double nrConta, double date, const QString& account, double amount,
             const QString& accountName)
{
    return {QStringLiteral("01"),
            date,
            QStringLiteral("2.12"),
            account,
            accountName,
            amount,
            amount < 0 ? QStringLiteral("D") : QStringLiteral("C"),
            nrLalurA,
            nrConta};
}

TRow ledgerItem(const QString& account, double date, const QString& nrLanc, double amount, const QString& side,
                const QString& history)
{
    // CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, DSHISTLANC, VRLANCAMENT, ID
    return {QStringLiteral("01"), account, date, nrLanc, QStringLiteral("1"), history, amount, side};
}

TRow entryRow(const TRow& item, double nrConta, double nrLanc)
{
    TRow row = item;
    row << nrConta << nrLanc;
    return row;
}

TDelta insertDelta(const classlib::TFieldDefs& fields, const QVector<TRow>& rows)
{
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

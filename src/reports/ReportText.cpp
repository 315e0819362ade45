/*
 * Turns stored codes, amounts, dates and signed sums into the Portuguese texts of the register,
 * each function working from its argument alone; the code lookups compare exactly and hand an
 * unlisted code back unchanged.
 */
#include "ReportText.h"

#include "ClientDataSet.h"

#include <cmath>

namespace reports {

QString kindText(const QString& kind)
{
    if (kind == QLatin1String("A")) {
        return QStringLiteral("Adição");
    }
    if (kind == QLatin1String("E")) {
        return QStringLiteral("Exclusão");
    }
    if (kind == QLatin1String("P")) {
        return QStringLiteral("Compensação");
    }
    if (kind == QLatin1String("R")) {
        return QStringLiteral("Rótulo (Não usar)");
    }
    if (kind == QLatin1String("L")) {
        return QStringLiteral("Lucro");
    }
    return kind;
}

QString relationshipText(const QString& relationship)
{
    if (relationship == QLatin1String("1")) {
        return QStringLiteral("1 - Conta Parte B");
    }
    if (relationship == QLatin1String("2")) {
        return QStringLiteral("2 - Conta Contábil");
    }
    if (relationship == QLatin1String("3")) {
        return QStringLiteral("3 - Conta Parte B e Conta Contábil");
    }
    if (relationship == QLatin1String("4")) {
        return QStringLiteral("4 - Sem Relacionamento");
    }
    // Another writer may have stored anything: it is shown as stored (the check reports it).
    return relationship;
}

QString taxText(const QString& tax)
{
    if (tax == QLatin1String("I")) {
        return QStringLiteral("IRPJ");
    }
    if (tax == QLatin1String("C")) {
        return QStringLiteral("CSLL");
    }
    return tax;
}

// The sign is dropped before formatting, so -1234.5 reads 1.234,50; a caller with a signed sum
// needs sideOfSum to show its side.
QString amountText(double amount)
{
    return classlib::FormatFloat(QStringLiteral("#,##0.00"), std::fabs(amount));
}

QString dateText(const QDate& date)
{
    // In Qt's pattern MM is the month; lower-case mm would print minutes.
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Takes the sum before amountText drops its sign: -50 is shown as 50,00 with DB, and a sum of
// exactly zero counts as CR.
QString sideOfSum(double signedSum)
{
    return signedSum < 0 ? QStringLiteral("DB") : QStringLiteral("CR");
}

// Works from the stored letter, not from a sign as sideOfSum does. Case matters: "D" gives "DB",
// but "d" comes back as "d".
QString lineSideText(const QString& side)
{
    if (side == QLatin1String("D")) {
        return QStringLiteral("DB");
    }
    if (side == QLatin1String("C")) {
        return QStringLiteral("CR");
    }
    return side;
}

} // namespace reports

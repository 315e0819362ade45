#pragma once

#include <QDate>
#include <QString>

// The texts of the register's codes and values, as the adjustments list shows them.
namespace reports {

QString kindText(const QString& kind);                 // "A" -> "Adição"; unknown: as stored
QString relationshipText(const QString& relationship); // "1" -> "1 - Conta Parte B"; else as stored
QString taxText(const QString& tax);                   // "I" -> "IRPJ", "C" -> "CSLL"
QString amountText(double amount);                     // absolute value, "#,##0.00", pt_BR
QString dateText(const QDate& date);                   // dd/MM/yyyy; empty for a null date
// The side of a signed sum: "DB" below zero, "CR" otherwise.
QString sideOfSum(double signedSum);
// An account line's stored side "D"/"C" as shown, "DB"/"CR".
QString lineSideText(const QString& side);

} // namespace reports

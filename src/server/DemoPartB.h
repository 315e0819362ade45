#pragma once

#include <QDate>
#include <QString>

namespace server {

class Database;

// The demo's Part B register rows, written as the register's own calls would write them.
namespace demopartb {
// An account (M010 data) of a company and tax.
void account(Database& db, const QString& company, const QString& code, const QString& tax, const QString& description,
             const QDate& created, const QString& standardCode);
// Its opening balance of a year.
void opening(Database& db, const QString& company, const QString& code, const QString& tax, int year, double amount,
             const QString& side);
} // namespace demopartb

} // namespace server

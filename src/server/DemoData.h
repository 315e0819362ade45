#pragma once

#include <QDate>

namespace server {

class Database;

// Fills an empty schema with the demonstration content: two companies, a chart of accounts,
// a year of general-ledger entries, the standard tables of both taxes and a few adjustments of
// every relationship type in company "01" (with account lines, linked entries and Part B).
// Deterministic for a given year (the current one by default).
class DemoData {
public:
    static void fill(Database& db, int year = QDate::currentDate().year());
};

} // namespace server

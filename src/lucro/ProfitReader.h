#pragma once

#include "RealProfit.h"

#include <QSqlDatabase>
#include <stdexcept>

namespace lucro {

// A read the computation needs failed; message() is for the user (Portuguese).
class ProfitReadError : public std::runtime_error {
public:
    explicit ProfitReadError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Reads what the real profit of a company's year rests on, with prepared statements on an open
// connection, inside whatever transaction the caller holds (the server's call, lalur-ecf's
// read-only snapshot). Tables of the ECD and of the Part B register are read where the
// database has them. Raises ProfitReadError.
class ProfitReader {
public:
    static ProfitYear read(QSqlDatabase& db, const QString& company, int year);
    static bool hasTable(QSqlDatabase& db, const QString& table);
};

} // namespace lucro

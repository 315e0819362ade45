#pragma once

#include "Register.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <stdexcept>

namespace ecf {

// What to read: the database (a SQLite file path, or "postgresql://user@host:port/dbname",
// optionally "?host=/socket/dir"), a company, a calendar year and the taxes.
struct RegisterSelection {
    QString database;
    QString company;
    int year = 0;
    bool irpj = true;
    bool csll = true;
};

// A register that cannot be read: the database does not open, is not the server's, or the
// company does not exist. message() is for the user (Portuguese).
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Reads a register read-only, in one read transaction (a snapshot on PostgreSQL, one read
// transaction on SQLite), so a save that commits meanwhile is either wholly in it or not at
// all. Never writes; a SQLite file that does not exist is refused, not created.
class RegisterReader {
public:
    // progress(step, steps) is called between the reads (on the calling thread).
    // Raises ReadError.
    static Register read(const RegisterSelection& selection,
                         const std::function<void(int step, int steps)>& progress = {});
    // The same on a connection the caller opened and holds a read transaction on (the
    // server's); selection.database is not used.
    static Register read(const QSqlDatabase& open, const RegisterSelection& selection);
};

} // namespace ecf

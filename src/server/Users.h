#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

namespace server {

class Database;

// Who a connection acts for. Without users in the database every connection is the
// anonymous user, who may read and write every company.
struct UserAccess {
    QString name;          // empty: anonymous (the server has no users)
    QStringList companies; // granted company codes; ignored when allCompanies
    bool allCompanies = true;
    bool readOnly = false;
    QHostAddress address;

    bool grants(const QString& company) const { return allCompanies || companies.contains(company); }
    QString shownName() const { return name.isEmpty() ? QStringLiteral("(anônimo)") : name; }
};

// The users of the server, in table USUARIO: the name, an Argon2id hash of the password
// (libsodium's encoded form, salt and limits included), the granted companies ("all" or a
// list) and the read-only flag. Raises classlib::Exception on bad input.
class Users {
public:
    struct Entry {
        QString name;
        QString companies; // "all" or "01,02"
        bool readOnly = false;
    };

    static bool any(Database& db);
    static void add(Database& db, const QString& name, const QString& password, const QString& companies,
                    bool readOnly);
    static bool remove(Database& db, const QString& name);
    static QList<Entry> list(Database& db);
    // The user when name and password match; nullopt otherwise. Takes as long for an unknown
    // name as for a wrong password.
    static std::optional<UserAccess> authenticate(Database& db, const QString& name, const QString& password);
    // The stored grants of a user as they are now (no password check); nullopt when there is no
    // such user. Runs in the caller's transaction.
    static std::optional<UserAccess> current(Database& db, const QString& name);

    // The statements that create the table USUARIO (schema version 3).
    static QStringList schema();

    // Why a name cannot be a user's (empty, too long, spaces at its ends, control characters);
    // empty when it can.
    static QString nameProblem(const QString& name);
    // "01, 02" -> "01,02"; "all" stays; raises on a code that is not two characters.
    static QString normalizedCompanies(const QString& text);
};

} // namespace server

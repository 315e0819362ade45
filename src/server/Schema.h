#pragma once

#include <QStringList>

namespace server {

class Database;

// The server's own tables, created or brought up to date when the server starts.
// The version lives in VERSAOESQUEMA; each step runs once, in one transaction.
class Schema {
public:
    // 2: entries name their line's account; 3: users and the audit trail; 4: the company's own
    // books (chart per company, ECD import); 5: Part B's own register; 6: the typed accounting
    // profit; 7: fewer pages per audited commit
    static constexpr int currentVersion = 7;
    // Raises classlib::Exception when the database is newer than this server.
    static void upgrade(Database& db);
    // Drops every table of the schema (used before filling a demo database afresh).
    static void dropAll(Database& db);
    // The tables of the schema, each after those it refers to (the order to fill them in).
    static QStringList tables();
};

} // namespace server

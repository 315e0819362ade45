#pragma once

namespace server {

class Database;

// The server's own tables, created or brought up to date when the server starts.
// The version lives in VERSAOESQUEMA; each step runs once, in one transaction.
class Schema {
public:
    static constexpr int currentVersion = 6; // 2: entries name their line's account; 3: users and the audit trail;
                                             // 4: the company's own books (chart per company, ECD import);
                                             // 6: the typed accounting profit
    // Raises classlib::Exception when the database is newer than this server.
    static void upgrade(Database& db);
    // Drops every table of the schema (used before filling a demo database afresh).
    static void dropAll(Database& db);
};

} // namespace server

#pragma once

#include <QString>

namespace server {

class Database;

// How many workers (each with its database connection) the server runs: asked (0: a default
// from the machine's cores), but never more than the database admits beside the connections it
// already serves and a few kept free for the administrator's tools (--check, --backup).
// *note says why fewer than asked were given; raises classlib::Exception when none can be.
int workerCount(Database& db, int asked, QString* note);

} // namespace server

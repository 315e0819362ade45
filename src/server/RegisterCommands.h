#pragma once

#include "ServerSettings.h"

namespace server {

// The commands that copy a whole register; each prints what it did and returns the exit code.
// --backup FILE: a consistent copy of the running register into a new file (a SQLite
// register of the same schema, readable by its owner only).
int backupCommand(const ServerSettings& s);
// --restore FILE: a backup into the empty register of --database.
int restoreCommand(const ServerSettings& s);
// --copy-to URL: the register of --database into an empty one (a move to PostgreSQL).
int copyToCommand(const ServerSettings& s);

} // namespace server

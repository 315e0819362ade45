#pragma once

#include <QStringList>

namespace server {

class Database;

// Checks the rules the stored data must always keep: no account line without its adjustment,
// no linked entry without its line, no Part B movement without its adjustment, every Part B
// balance equal to the sum of its movements (and a balance for every account with movements),
// and every stored number at or below its sequence. Returns one text per violation.
class InvariantChecker {
public:
    static QStringList check(Database& db);
};

} // namespace server

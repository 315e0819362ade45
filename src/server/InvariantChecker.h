#pragma once

#include <QStringList>

namespace server {

class Database;

// Checks the rules the stored data must always keep: no account line without its adjustment,
// no linked entry without its line, no Part B movement without its adjustment, every Part B
// balance equal to the sum of its movements (and a balance for every account with movements),
// every account line's amount equal to the signed sum of its linked entries (debits negative;
// no entries: 0), every adjustment of relationship 2 or 3 with lines holding the absolute
// value of their sum (both within half a cent), and every stored number at or below its
// sequence. Returns one text per violation.
class InvariantChecker {
public:
    static QStringList check(Database& db);
};

} // namespace server

#pragma once

#include <QStringList>

namespace server {

class Database;

// Checks the rules the stored data must always keep: no account line without its adjustment,
// no linked entry without its line, no Part B movement without its adjustment, every Part B
// balance equal to the sum of its movements (and a balance for every account with movements),
// every adjustment of relationship 1 or 3 with a Part B account holding its movement (and no
// other one holding any), every amount, movement and balance finite and below 10^13, every
// linked entry a posting of its line's account, and every stored number at or below its
// sequence. Returns one text per violation.
//
// checkAmounts: every account line's amount equal to the signed sum of its linked entries
// (debits negative; no entries: 0) and every adjustment of relationship 2 or 3 with lines
// holding the absolute value of their sum, both within half a cent. These agree only when no
// screen has a save pending: an entry is stored after its line, a line after its adjustment,
// each in its own call, so an interrupted save leaves them apart until the next one.
class InvariantChecker {
public:
    static QStringList check(Database& db);
    static QStringList checkAmounts(Database& db);
    // Every stored adjustment's latest audit row holds its stored values (rows from before the
    // trail carry one marked "anterior à auditoria"; the demo content one marked "--init-demo").
    static QStringList checkAudit(Database& db);
};

} // namespace server

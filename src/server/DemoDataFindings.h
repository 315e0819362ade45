#pragma once

namespace server {

class Database;

// The register of demo company "02": one case of each finding of the block M check (relationship
// against children, compensation, value against the signed children, unknown account nature,
// codes missing, out of validity, labels and computed lines, entries required, lines against
// entries, adjustments against lines, a posting linked twice, history missing, cut and with
// characters the file cannot hold), beside a few clean adjustments. Runs inside the caller's
// transaction, after the common demo content (chart, ledger, tables) exists.
class DemoDataFindings {
public:
    static void fill(Database& db, int year);
};

} // namespace server

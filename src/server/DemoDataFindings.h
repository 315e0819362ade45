#pragma once

namespace server {

class Database;

// The register of demo company "02": one case of each finding of the block M check (relationship
// against children, compensation, value against the signed children, unknown account nature,
// codes missing, out of validity, labels and computed lines, entries required, lines against
// entries, adjustments against lines, a posting linked twice, history missing, cut and with
// characters the file cannot hold), beside a few clean adjustments. Runs in a transaction of its
// own, after DemoData::fill of the same year. Some cases are amounts apart (a line and its
// entries, an adjustment and its lines), which the server's amount check reports as a save left
// pending; `lalur-server --init-demo --demo-plain` leaves them out.
class DemoDataFindings {
public:
    static void fill(Database& db, int year);
};

} // namespace server

#pragma once

#include "BlockM.h"
#include "Finding.h"

namespace ecf {

// Builds block M from a register: one M030 per period; under it one line per standard code
// (adjustments of one code in one period merged: values summed, Part B accounts merged by
// account, accounting accounts by account and cost centre, entry numbers made distinct,
// histories joined and cut to 500 characters). Labels (kind R) are left out. What the merge
// had to decide goes to notes (cut histories, relationships that differ).
// The register must outlive the block: lines point at their adjustments.
class BlockBuilder {
public:
    static BlockM build(const Register& reg, PeriodKind periods, Findings* notes = nullptr);
    // True when an adjustment never goes to the file (a label of the table or of its kind).
    static bool isLabel(const Register& reg, const Adjustment& a);
    static constexpr int kHistoryLimit = 500;
    // M010 (the Part B accounts used in the year or with a balance), and under each period its
    // M410 and the M500 of those accounts, from the register's Part B.
    static void addPartB(const Register& reg, PeriodKind periods, BlockM& block);
};

} // namespace ecf

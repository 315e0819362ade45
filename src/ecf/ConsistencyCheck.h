#pragma once

#include "AccountNatures.h"
#include "BlockM.h"
#include "Finding.h"

namespace ecf {

// The consistency check of block M before it is written: each rule of the rules table, on the
// lines of the block (relationship against children, compensation, the value against the
// signed sum of the children, entries required, history) and on the stored register (codes of
// the standard table, amounts of lines against entries and of adjustments against lines,
// postings linked twice, invalid stored values), with what building and writing the block
// had to change (merged relationships, cut histories, replaced characters).
class ConsistencyCheck {
public:
    // Checks the block built from the register (BlockBuilder::build), with what building it
    // noted; findings in period, tax, date, code order.
    static Findings check(const Register& reg, const BlockM& block, const AccountNatures& natures,
                          Findings buildNotes = {});
};

} // namespace ecf

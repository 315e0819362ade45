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
    // Builds the block (into block when given) and checks it; findings in period, tax, date,
    // code order.
    static Findings check(const Register& reg, PeriodKind periods, const AccountNatures& natures,
                          BlockM* block = nullptr);
};

} // namespace ecf

#pragma once

#include "BlockM.h"
#include "Finding.h"

namespace ecf {

// The Part B rules of the check: every Part B account of a Part A line has its M010 of the
// tax, an exclusion or compensation consumes no more than the account's available balance, the
// stored movement's side agrees with the line type, an opening equals last year's closing, an
// M010 has its standard code, and the M410 PF/BC total of a period is its loss (only for the
// periods whose loss the register knows: Register::periodLosses).
class PartBCheck {
public:
    static void check(const Register& reg, const BlockM& block, Findings& out);
};

} // namespace ecf

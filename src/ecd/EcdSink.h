#pragma once

#include "EcdRecords.h"

namespace ecd {

// What a reader hands out, in the file's order. A sink may raise EcdError itself (a code
// longer than the store holds, a repeated entry) and the reading stops there.
class EcdSink {
public:
    virtual ~EcdSink() = default;
    // Once, when 0000 and I010 have been read, before any record of the books.
    virtual void begin(const Header& header) = 0;
    virtual void account(const Account& account) = 0;
    virtual void referential(const Referential& referential) = 0;
    virtual void balance(const Balance& balance) = 0;
    virtual void resultBalance(const ResultBalance& balance) = 0;
    // One entry with all its lines, checked.
    virtual void entry(const Entry& entry) = 0;
    // Called while reading with the bytes consumed so far (for a progress bar).
    virtual void progress(qint64 bytes) {}
};

} // namespace ecd

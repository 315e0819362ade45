#pragma once

#include "AccountNatures.h"
#include "BlockM.h"
#include "Finding.h"
#include "RegisterReader.h"

#include <QByteArray>

namespace ecf {

// Reading, building and checking block M for one selection, as the command and the host's
// dialogs do it: the register is read (raising ReadError), the block built and checked; the
// file's bytes are made on demand. Not copyable: the block points into the register.
class BlockMExport {
public:
    BlockMExport(const RegisterSelection& selection, PeriodKind periods, const AccountNatures& natures,
                 const std::function<void(int step, int steps)>& progress = {});
    // From a register already read (the server reads it in its call's transaction).
    BlockMExport(Register reg, PeriodKind periods, const AccountNatures& natures);
    BlockMExport(const BlockMExport&) = delete;
    BlockMExport& operator=(const BlockMExport&) = delete;

    const Register& reg() const { return m_reg; }
    const BlockM& block() const { return m_block; }
    const Findings& findings() const { return m_findings; }
    bool hasErrors() const { return errorCount(m_findings) > 0; }
    QByteArray file() const;

private:
    void buildAndCheck(PeriodKind periods, const AccountNatures& natures);

    Register m_reg;
    BlockM m_block;
    Findings m_findings;
};

} // namespace ecf

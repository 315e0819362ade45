/*
 * Runs the export in a fixed order: the register is stored first, then the block is built from it
 * and checked. file makes the bytes anew on each call, whatever the findings say, so callers look
 * at hasErrors themselves.
 */
#include "BlockMExport.h"

#include "BlockBuilder.h"
#include "BlockWriter.h"
#include "ConsistencyCheck.h"

namespace ecf {

BlockMExport::BlockMExport(const RegisterSelection& selection, PeriodKind periods, const AccountNatures& natures,
                           const std::function<void(int, int)>& progress)
    : m_reg(RegisterReader::read(selection, progress))
{
    buildAndCheck(periods, natures);
}

BlockMExport::BlockMExport(Register reg, PeriodKind periods, const AccountNatures& natures) : m_reg(std::move(reg))
{
    // Works on the member, because the parameter has been moved from.
    buildAndCheck(periods, natures);
}

void BlockMExport::buildAndCheck(PeriodKind periods, const AccountNatures& natures)
{
    Findings notes;
    m_block = BlockBuilder::build(m_reg, periods, &notes);
    // The check takes over the notes of the build, so they must be complete by now.
    m_findings = ConsistencyCheck::check(m_reg, m_block, natures, std::move(notes));
}

QByteArray BlockMExport::file() const
{
    return BlockWriter::write(m_block);
}

} // namespace ecf

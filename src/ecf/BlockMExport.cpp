#include "BlockMExport.h"

#include "BlockWriter.h"
#include "ConsistencyCheck.h"

namespace ecf {

BlockMExport::BlockMExport(const RegisterSelection& selection, PeriodKind periods, const AccountNatures& natures,
                           const std::function<void(int, int)>& progress)
    : m_reg(RegisterReader::read(selection, progress))
{
    m_findings = ConsistencyCheck::check(m_reg, periods, natures, &m_block);
}

BlockMExport::BlockMExport(Register reg, PeriodKind periods, const AccountNatures& natures) : m_reg(std::move(reg))
{
    m_findings = ConsistencyCheck::check(m_reg, periods, natures, &m_block);
}

QByteArray BlockMExport::file() const
{
    return BlockWriter::write(m_block);
}

} // namespace ecf

#pragma once

#include "DemonstrationTable.h"
#include "RegisterData.h"

namespace reports {

// Puts the demonstration's table (the texts the window shows) into the register's data.
void setDemonstration(RegisterData& data, const lucro::DemonstrationTable& table);

} // namespace reports

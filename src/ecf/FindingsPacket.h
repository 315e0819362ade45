#pragma once

#include "DataPacket.h"
#include "Finding.h"

namespace ecf {

// The findings of a check as a data packet (layouts::findings()), as the server sends them to
// a desk, and back. Dates travel as day counts; severity as "E" or "A".
classlib::TDataPacket findingsPacket(const Findings& findings);
Findings findingsFromPacket(const classlib::TDataPacket& packet);

} // namespace ecf

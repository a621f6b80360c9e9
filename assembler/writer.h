// The mission record laid out as a briefing file, built whole in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "format/mission.h"

namespace assembler {

// The declared counts are the record's counters; the records are its lists. A mission without
// pages gets a first page with the starting values of a new one.
std::vector<std::uint8_t> write_briefing(const format::mission& m);

}  // namespace assembler

// debrief's core: a briefing file's bytes in, the briefing source that gives them back out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/read_mission.h"

namespace debrief {

struct decompiled {
    std::string source;
    std::vector<format::loss> losses;  // empty when the source assembles to the same bytes
};

// Throws format::unreadable_file for bytes that cannot be read as a briefing file at all.
decompiled decompile(std::span<const std::uint8_t> file);

}  // namespace debrief

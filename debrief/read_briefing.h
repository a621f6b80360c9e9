// A briefing file's bytes read back into what a source can say, with a line for every thing in
// the file that no source can express.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "mission.h"

namespace debrief {

// A file that cannot be read as a briefing file at all; the text says why.
struct unreadable_file : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct reading {
    mission content;
    std::vector<std::string> losses;  // in file order; none when a source can give the same bytes
};

// Reads the file by its declared counts. Every read stays inside the file; a file that ends
// early is read as far as it goes.
reading read_briefing(std::span<const std::uint8_t> file);

}  // namespace debrief

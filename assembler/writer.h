// The mission record laid out as a briefing file, in one forward pass through a fixed-size
// buffer into a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "assembler/texts_in_source.h"
#include "format/mission.h"

namespace assembler {

// Takes the file's bytes piece by piece, in order.
using byte_sink = std::function<void(std::string_view bytes)>;

// The declared counts are the record's counters; the records are its lists. A mission without
// pages gets a first page with the starting values of a new one.
// `kept`: where the texts stayed, when they stayed in the source.
void write_briefing(const format::mission& m, const byte_sink& out, const texts_in_source* kept = nullptr);

// The same file whole in memory.
std::vector<std::uint8_t> write_briefing(const format::mission& m, const texts_in_source* kept = nullptr);

}  // namespace assembler

// debrief's core: a briefing file's bytes in, the briefing source that gives them back out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debrief/shared_work.h"
#include "format/read_mission.h"

namespace debrief {

struct decompiled {
    std::string source;
    std::vector<format::loss> losses;  // empty when the source assembles to the same bytes
};

// Throws format::unreadable_file for bytes that cannot be read as a briefing file at all.
decompiled decompile(std::span<const std::uint8_t> file);

// The same streamed: each loss to `lost` in the same order as soon as its place is known, then
// the source to `out` in pieces. Throws, before anything is reported, as decompile does.
// Returns whether anything was lost. `out` runs out of memory only before it takes a piece.
// `consumed` as read_mission takes it.
bool decompile(std::span<const std::uint8_t> file, const format::loss_sink& lost,
               const std::function<void(std::string_view)>& out,
               const std::function<void(std::size_t)>& consumed = {});
// The same with its work shared out as `sharing` says (the others as sharing_for the file's
// size says): the same losses and the same source however it is shared.
bool decompile(std::span<const std::uint8_t> file, const format::loss_sink& lost,
               const std::function<void(std::string_view)>& out,
               const std::function<void(std::size_t)>& consumed, const work_sharing& sharing);

}  // namespace debrief

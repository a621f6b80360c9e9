// The timeline for scripts, as JSON.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "format/mission.h"
#include "playback/timeline.h"

namespace playback {

// Takes the JSON piece by piece, in order.
using json_sink = std::function<void(std::string_view piece)>;

// {"mission": {"coordinate_sets", "objects": [{"number", "name", "type", "type_name",
// "reaction", "cargo", "coordinates"}], "tags": [{"tag", "chars"}], "texts": [{"text",
// "chars", "highlights"}]}, "pages": [{"page", "kind", "view_coord_set", "end", "steps":
// [{"time", "seconds", "op", "command", "state"} and "line" from a source]}], "notices":
// [{"page", "time", "what"}]}; a notice of the whole file has page and time null. The game's
// characters are given as their code page 437 glyphs; "highlights" lists the runs of
// highlighted characters, [from, to) counted from 0. Written a record at a time, one to a line,
// so that a large briefing is never held as text whole.
void write_timeline_json(const format::mission& m, const timeline& t, double ticks_per_second, const json_sink& out);

// The same whole in a string.
std::string timeline_json(const format::mission& m, const timeline& t,
                          double ticks_per_second = default_ticks_per_second);

}  // namespace playback

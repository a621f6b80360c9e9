// The timeline for scripts, as JSON.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/mission.h"
#include "format/read_mission.h"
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

// The same of the mission a file was read into and the losses of the reading, as
// make_timeline would make its timeline, made and let go a page at a time: a large briefing's
// timeline is never held whole.
void write_reading_json(const format::mission& m, const std::vector<format::loss>& losses, double ticks_per_second,
                        const json_sink& out);

// The same whole in a string.
std::string timeline_json(const format::mission& m, const timeline& t,
                          double ticks_per_second = default_ticks_per_second);

}  // namespace playback

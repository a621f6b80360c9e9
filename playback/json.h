// The timeline for scripts, as JSON.
#pragma once

#include <string>

#include "playback/timeline.h"

namespace playback {

// {"pages": [{"page", "kind", "view_coord_set", "end", "steps": [{"time", "op", "command",
// "state"}]}], "notices": [{"page", "time", "what"}]}; a notice of the whole file has page and
// time null.
std::string timeline_json(const timeline& t);

}  // namespace playback

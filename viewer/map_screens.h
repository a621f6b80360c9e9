// The map settings screen and one listing of map commands per page.
#pragma once

#include "console/screen.h"
#include "format/briefing_image.h"

namespace viewer {

// Throws program_end (status 1) on a command outside the command table.
void show_map(console::screen& s, console::key_source& keys, const format::briefing_image& image);

}  // namespace viewer

// The object list and each object's detail screen.
#pragma once

#include "console/screen.h"
#include "format/briefing_image.h"

namespace viewer {

// Returns to the menu on Escape.
void show_objects(console::screen& s, console::key_source& keys, const format::briefing_image& image);

}  // namespace viewer

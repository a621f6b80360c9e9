// The map tag list and one screen per text message.
#pragma once

#include "console/screen.h"
#include "format/briefing_image.h"

namespace viewer {

void show_texts(console::screen& s, console::key_source& keys, const format::briefing_image& image);

}  // namespace viewer

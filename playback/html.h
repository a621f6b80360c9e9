// The briefing as one self-contained web page that plays it: every moment is drawn here, by the
// same drawing as the SVG pictures, and written into the page as data; the page's script only
// shows the moments and moves through time.
#pragma once

#include <string>

#include "format/mission.h"
#include "playback/timeline.h"

namespace playback {

std::string briefing_page(const format::mission& m, const timeline& t, const std::string& title,
                          double ticks_per_second);

}  // namespace playback

// Where the map's points stand on the game's 320 × 200 screen.
#pragma once

#include "format/mission.h"
#include "format/text_panels.h"
#include "playback/timeline.h"

namespace playback {

struct pixel {
    int x = 0, y = 0;
};

// Where the game puts a map point is not recorded; this approximates a plain map: the point's
// offset from the view's centre, times the zoom over 1024 (so a zoom of 64 shows 5120 units
// across the screen), X to the right and Y upwards, around the screen's middle moved by
// map_set's X and Y.
constexpr int zoom_unit = 1024;
pixel project(const format::mission& m, const state& view, word x, word y);

}  // namespace playback

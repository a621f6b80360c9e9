// Where the map's points stand on the game's 320 × 200 screen.
#pragma once

#include <array>

#include "format/mission.h"
#include "format/text_panels.h"

namespace format {

struct pixel {
    int x = 0, y = 0;
};

// Where the game puts a map point is not recorded; this approximates a plain map: the point's
// offset from the view's centre, times the zoom over 1024 (so a zoom of 64 shows 5120 units
// across the screen), X to the right and Y upwards, around the screen's middle moved by
// map_set's X and Y.
constexpr int zoom_unit = 1024;
pixel project(const mission& m, const std::array<word, 2>& center, const std::array<word, 2>& zoom, word x, word y);

constexpr bool on_screen(pixel p) { return p.x >= 0 && p.x < game_width && p.y >= 0 && p.y < game_height; }

// The coordinates a page viewing `view_coord_set` shows the object at: set 1 where the mission
// has it, else set 0.
const triple_value& shown_coordinates(const mission& m, const object& o, word view_coord_set);

}  // namespace format

// Where things stand on the game's 320 × 200 screen: the text panels that the header block's
// triples place, the map's projection, and text wrapped to a panel.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "format/mission.h"
#include "playback/timeline.h"

namespace playback {

constexpr int game_width = 320;
constexpr int game_height = 200;
// The game writes text in cells of 4 × 8 pixels: 80 columns across its screen.
constexpr int cell_width = 4;
constexpr int line_height = 8;

// A text panel: its top left in pixels and how many characters and lines it holds.
struct panel {
    int x = 0, y = 0;
    int columns = 1;
    int lines = 0;
};

// A triple's X and Y place the panel's top left; it is as wide as the screen less the same
// margin on both sides and runs down to `bottom` (the next panel, or the screen's foot). The
// third value ("Bot") is not used for placing: what the game does with it is not recorded.
panel panel_at(const format::triple_value& setting, int bottom);

// The panels of a page: a map page places its header and bottom texts by map_top and map_bot,
// a text page its title and body by full_top and full_bot.
struct page_panels {
    panel header, main;
};
page_panels panels_for(const format::mission& m, page_kind kind);

struct pixel {
    int x = 0, y = 0;
};

// The map projection. Where the game puts a map point is not recorded; this approximates a
// plain map: the point's offset from the view's centre, times the zoom over 1024 (so a zoom of
// 64 shows 5120 units across the screen), X to the right and Y upwards, around the screen's
// middle moved by map_set's X and Y.
constexpr int zoom_unit = 1024;
pixel project(const format::mission& m, const state& view, word x, word y);

// A line of wrapped text: `length` characters of the text from `begin`.
struct text_line {
    std::size_t begin = 0, length = 0;
};

// Breaks the characters at spaces into lines of at most `columns`; a word wider than that is
// cut into pieces, never lost. A newline character ends a line; the spaces at a break are
// dropped.
std::vector<text_line> wrap(const std::string& chars, int columns);

}  // namespace playback

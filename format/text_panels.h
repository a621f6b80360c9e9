// Where the game shows a page's texts: the panels that the header block's triples place for the
// header and the main text of a map page or a text page, and the lines a text takes in one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "format/mission.h"

namespace format {

// The game's screen is 320 × 200 pixels; it writes text in cells of 4 × 8 pixels, 80 columns
// across.
constexpr int game_width = 320;
constexpr int game_height = 200;
constexpr int cell_width = 4;
constexpr int line_height = 8;

// A page holding a map command (centre, zoom, a box or a tag) before its end is a map page; any
// other page shows only its texts. The commands read are those up to the end command or to an
// op the command table lacks, where the page stops.
enum class page_kind { map, text };
page_kind kind_of(const page& p);

// A text panel: its top left in pixels and how many characters and lines it holds.
struct panel {
    int x = 0, y = 0;
    int columns = 1;
    int lines = 0;
};

// The two texts of a page: the header command's and the main command's.
enum class text_slot { header, main };
// The slot the command of `op` shows its text in, if it shows one.
std::optional<text_slot> slot_shown_by(word op);

// A map page places its header and bottom texts by map_top and map_bot, a text page its title
// and body by full_top and full_bot. A triple's X and Y place the panel's top left; it is as wide
// as the screen less the same margin on both sides and runs down to the screen's foot, the
// header to the main text when that stands below it. The third value ("Bot") is not used for
// placing: what the game does with it is not recorded.
triple placed_by(page_kind kind, text_slot slot);
panel panel_of(const mission& m, page_kind kind, text_slot slot);

// The four panels, one index each: a map page's header and main text, then a text page's.
constexpr std::size_t panel_count = 4;
constexpr std::size_t panel_index(page_kind kind, text_slot slot) {
    return (kind == page_kind::map ? 0 : 2) + (slot == text_slot::main ? 1 : 0);
}
// Every panel of the mission, by panel_index.
std::array<panel, panel_count> panels_of(const mission& m);

// A line of a text in its panel: `length` characters of the text from `begin`.
struct panel_line {
    std::size_t begin = 0, length = 0;
};

// The text's characters broken at spaces into lines of at most the panel's columns; a word wider
// than that is cut into pieces, never lost. A newline character ends a line; the spaces at a
// break are dropped. Lines past the panel's own are there too: the game does not show them,
// and the text runs past its panel.
std::vector<panel_line> lines_in(const panel& at, std::string_view chars);

}  // namespace format

// One moment of the briefing as every front end draws it: texts wrapped in their panels, the
// objects, boxes and tags placed on the game's screen, what was done last and the notices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/mission.h"
#include "format/text_panels.h"
#include "playback/projection.h"
#include "playback/timeline.h"

namespace playback {

// An object's side, by its reaction: friend, foe, or neutral for every other code.
enum class side { neutral, friend_side, foe };

struct side_style {
    std::string_view name;
    std::uint8_t console_colour;
    std::string_view svg_colour;
};
inline constexpr auto side_styles = std::to_array<side_style>({
    {"neutral", 14, "#ffff55"},  // yellow
    {"friend", 10, "#55ff55"},   // light green
    {"foe", 12, "#ff5555"},      // light red
});
constexpr std::uint8_t text_colour = 7, highlight_colour = 2, box_colour = 15, tag_colour = 11;
constexpr std::string_view svg_text = "#aaaaaa", svg_highlight = "#00aa00", svg_box = "#ffffff",
                           svg_tag = "#55ffff", svg_notice = "#ffaa00";

side side_of(word reaction);
// The map glyph of an object type: a letter for each craft, a sign for everything else.
char glyph_of(word type);

struct placed_text {
    word id = 0;  // from 1
    format::panel at;
    const format::text* text = nullptr;
    std::vector<format::panel_line> lines;  // every line of the text; those past the panel are not drawn
};

struct placed_object {
    word number = 0;
    pixel at;
    char glyph = '?';
    playback::side side = side::neutral;
};

struct placed_box {
    char slot = 'a';
    word object = 0;
    pixel at;  // the object's point; the box stands around it
};

struct placed_tag {
    char slot = 'a';
    word tag = 0;
    pixel at;
    const std::string* chars = nullptr;
};

struct scene {
    int page = 1;  // from 1
    int pages = 1;
    int time = 0;
    double ticks_per_second = default_ticks_per_second;  // the rate it plays at
    double seconds = 0;  // the time at that rate
    int end = 0;
    page_kind kind = page_kind::text;
    playback::state state;
    std::optional<placed_text> header, main;
    // Only what lies on the screen; a map page only.
    std::vector<placed_object> objects;
    std::vector<placed_box> boxes;
    std::vector<placed_tag> tags;
    // The commands of the moment (see steps_of_moment) as the source writes them, each behind
    // its "FILE:LINE: " when played from a source; none before the first.
    std::vector<std::string> commands;
    std::vector<std::string> notices;
};

bool on_screen(pixel p);

// Text `id` (from 1) in its panel of a page of this kind; nothing when the mission has no such
// text.
std::optional<placed_text> place(const format::mission& m, std::optional<word> id, page_kind kind, format::text_slot slot);

// The moment `time` of page `page_index` (from 0, which must exist).
scene compose(const format::mission& m, const timeline& t, std::size_t page_index, int time,
              double ticks_per_second = default_ticks_per_second);

// The moment's commands on one line, or "(start)" before any.
std::string commands_line(const scene& s);

// "40 ticks (2.2 s)": a time as every front end shows it, at the rate it plays.
std::string ticks_and_seconds(int ticks, double ticks_per_second);

// "page 2 at 40 ticks (2.2 s): text 9 does not exist", or the plain text for a notice of the
// whole file.
std::string describe(const notice& n, double ticks_per_second);

}  // namespace playback

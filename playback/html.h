// The briefing as one self-contained web page that plays it. The page holds each object, tag
// and placed text once and, for each moment, only what changes (the view, the boxes, the tags,
// the texts shown), so that it grows with the briefing, not with moments times objects; its
// script draws each moment's picture from them as the SVG pictures draw it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/mission.h"
#include "playback/timeline.h"

namespace playback {

// What the studio adds to the page: its controls after the player's, its script after the
// player's. A page written to a file stands alone; the studio's page talks to its server.
struct page_additions {
    const char* body;
    const char* script;
    std::string_view nonce;  // the page's script runs by it alone
};

// What the page plays, as JSON: {"ticks_per_second", "map_set", "picture" (the drawing's sizes
// and colours), "legend", "objects": [[glyph, side, x0, y0, x1, y1]], "tags" (as SVG text),
// "texts": {KEY: {"svg", "notice"}}, "pages": [{"end", "kind", "second_set", "steps" (in acting
// order): [{"time", "index" (in source order), "text"}], "frames": [{"time", "view": [cx, cy, zx, zy], "boxes", "tags":
// [[tag, x, y] or null], "header", "main" (KEYs or null), "acting": [from, to) of steps}]}],
// "notices": [{"page", "time", "text"}]}.
std::string page_data(const format::mission& m, const timeline& t, double ticks_per_second);

// The same in parts, each list's items apart, so that two versions of a briefing can be told
// apart by the items that differ.
struct page_parts {
    std::string head;  // {"ticks_per_second", "map_set", "picture", "legend"}
    std::vector<std::string> objects, tags, pages, notices;  // each item as JSON
    std::vector<std::pair<std::string, std::string>> texts;  // each KEY and its picture, as JSON
};
page_parts page_data_parts(const format::mission& m, const timeline& t, double ticks_per_second);
// The parts as page_data gives them, byte for byte.
std::string joined(const page_parts& parts);

// The page with its data, standing alone.
std::string briefing_page(const format::mission& m, const timeline& t, const std::string& title,
                          double ticks_per_second);
// The page around the data of `parts`, with the studio's additions where given: written from the
// parts themselves, so that the studio holds its data once.
std::string briefing_page(const page_parts& parts, const std::string& title, const page_additions* studio);

}  // namespace playback

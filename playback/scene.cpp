/*
 * Builds one self-contained description of a moment from a mission and its timeline. compose first
 * works out the page's state at the given time, then uses that state to place the texts and, on
 * map pages, to project objects, boxes and tags to pixels. Ids that match nothing in the mission,
 * and map points off the screen, are dropped rather than reported. The remaining functions turn
 * commands, times and notices into display strings.
 */
#include "playback/scene.h"

#include <cstdio>

namespace playback {

namespace {

// By type code, as the type table lists them.
constexpr std::string_view glyphs =
    "."        // (Blank)
    "XYATIBG"  // X-Wing, Y-Wing, A-Wing, TIE Fighter, TIE Interceptor, TIE Bomber, Gunboat
    "tsucf"    // Transport, Shuttle, Tug, Container, Freighter
    "CRVD"     // Calamari Cruiser, Frigate, Corvette, Star Destroyer
    "v"        // TIE Advanced
    "mmmm"     // Mine1 to Mine4
    "%+p?"     // Comm Sat., Nav Buoy, Probe, UNKNOWN
    "********"        // Asteroid1 to Asteroid8
    "OOOOOOOOOOOOOO"  // Planet1 to Planet14
    "@";              // Death Star
// Catches a glyph added or lost, which would shift every later type, but not two glyphs swapped.
static_assert(glyphs.size() == format::object_types.size());

}  // namespace

std::optional<placed_text> place(const format::mission& m, std::optional<word> id, page_kind kind, format::text_slot slot) {
    // Ids count from 1: with 5 texts, 1 to 5 pass, while 0 and 6 give nothing.
    if (!id || *id < 1 || static_cast<std::size_t>(*id) > m.texts.size()) return std::nullopt;
    const format::text& text = m.texts[static_cast<std::size_t>(*id - 1)];
    const format::panel at = format::panel_of(m, kind, slot);
    // The result points into m.texts, so the mission must outlive it and keep its texts in place.
    return placed_text{*id, at, &text, format::lines_in(at, text.chars)};
}

side side_of(word reaction) {
    switch (reaction) {
        case 1: return side::friend_side;
        case 2: return side::foe;
        default: return side::neutral;
    }
}

char glyph_of(word type) {
    // The viewer takes the code from the type word's low byte.
    const auto code = static_cast<std::uint8_t>(type);
    // For example, 0x0101 keeps only 1 and gives 'X'; codes from 49 up give '?'.
    return code < glyphs.size() ? glyphs[code] : '?';
}

scene compose(const format::mission& m, const timeline& t, std::size_t page_index, int time, double ticks_per_second) {
    const page_timeline& p = t.pages[page_index];
    scene s;
    s.page = static_cast<int>(page_index) + 1;
    s.pages = static_cast<int>(t.pages.size());
    s.end = p.end;
    s.time = time;
    s.ticks_per_second = ticks_per_second;
    s.seconds = time / ticks_per_second;
    s.kind = p.kind;
    s.state = state_at(p, time);
    for (const step* acting : steps_of_moment(p, time)) s.commands.push_back(step_source(t, *acting));

    s.header = place(m, s.state.header, p.kind, format::text_slot::header);
    s.main = place(m, s.state.main, p.kind, format::text_slot::main);

    if (p.kind == page_kind::map) {
        const auto point_of = [&](const format::object& o) {
            // Objects and boxes both go through here, so a box lands on exactly the point of its
            // object.
            const auto& c = format::shown_coordinates(m, o, p.view_coord_set);
            return project(m, s.state, c[0], c[1]);
        };
        for (std::size_t i = 0; i < m.objects.size(); ++i) {
            const pixel at = point_of(m.objects[i]);
            // The number kept is the index in m.objects; it can differ from the position in
            // s.objects, since off-screen objects are skipped.
            if (format::on_screen(at))
                s.objects.push_back({static_cast<word>(i), at, glyph_of(m.objects[i].type), side_of(m.objects[i].reaction)});
        }
        for (std::size_t k = 0; k < s.state.boxes.size(); ++k) {
            const auto& box = s.state.boxes[k];
            // Unlike text ids, object numbers count from 0, so 0 is valid here.
            if (!box || *box < 0 || static_cast<std::size_t>(*box) >= m.objects.size()) continue;
            const pixel at = point_of(m.objects[static_cast<std::size_t>(*box)]);
            if (format::on_screen(at)) s.boxes.push_back({static_cast<char>('a' + k), *box, at});
        }
        for (std::size_t k = 0; k < s.state.tags.size(); ++k) {
            const auto& tag = s.state.tags[k];
            if (!tag || tag->tag < 0 || static_cast<std::size_t>(tag->tag) >= m.tags.size()) continue;
            // A tag carries its own map point, so the page's coordinate set plays no part.
            const pixel at = project(m, s.state, tag->x, tag->y);
            if (format::on_screen(at))
                s.tags.push_back({tag_slot_names[k], tag->tag, at, &m.tags[static_cast<std::size_t>(tag->tag)]});
        }
    }
    // Matched by the page number from 1, and done for text pages too.
    for (const notice* n : notices_at(t, s.page, time)) s.notices.push_back(describe(*n, ticks_per_second));
    return s;
}

std::string commands_line(const scene& s) {
    if (s.commands.empty()) return "(start)";
    std::string line = s.commands.front();
    for (std::size_t k = 1; k < s.commands.size(); ++k) line += "; " + s.commands[k];
    return line;
}

std::string ticks_and_seconds(int ticks, double ticks_per_second) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " ticks (%.1f s)", ticks / ticks_per_second);
    return std::to_string(ticks) + seconds;
}

std::string describe(const notice& n, double ticks_per_second) {
    if (n.page == 0) return n.what;
    std::string where = "page " + std::to_string(n.page);
    // A notice with a page but no time reads "page 2: ...".
    if (n.time) where += " at " + ticks_and_seconds(*n.time, ticks_per_second);
    return where + ": " + n.what;
}

}  // namespace playback

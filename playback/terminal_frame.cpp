#include "playback/terminal_frame.h"

#include <algorithm>
#include <cstdio>

namespace playback {

namespace {

constexpr std::uint8_t status_background = console::blue;
constexpr std::uint8_t notice_colour = 6;  // brown, the PC's dark yellow

// The status line takes the screen's last row; the picture has the rest.
int picture_rows(const console::screen& s) { return s.height - 1; }

// Game pixels to screen cells: the 320 across over the screen's columns (4 pixels a column on 80),
// the 200 down over the picture's rows.
int column_of(const console::screen& s, int x) { return x * s.width / format::game_width + 1; }
int row_of(const console::screen& s, int y) { return y * picture_rows(s) / format::game_height + 1; }

void put(console::screen& s, int column, int row, std::uint8_t ch, std::uint8_t fg) {
    if (column < 1 || column > s.width || row < 1 || row > picture_rows(s)) return;
    s.at(column, row) = console::cell{ch, fg, console::black};
}

void put_text(console::screen& s, int column, int row, std::string_view chars, std::uint8_t fg) {
    for (std::size_t k = 0; k < chars.size(); ++k)
        put(s, column + static_cast<int>(k), row, static_cast<std::uint8_t>(chars[k]), fg);
}

// A text's lines from its panel's top row, as many as the panel and the picture hold.
void draw_text(console::screen& s, const std::optional<placed_text>& t) {
    if (!t) return;
    const int top = row_of(s, t->at.y), left = column_of(s, t->at.x);
    const int shown = std::min<int>(t->at.lines, static_cast<int>(t->lines.size()));
    for (int k = 0; k < shown; ++k) {
        const format::panel_line& line = t->lines[static_cast<std::size_t>(k)];
        for (std::size_t c = 0; c < line.length; ++c) {
            const std::size_t i = line.begin + c;
            const bool lit = i < t->text->highlight.size() && t->text->highlight[i] == 1;
            put(s, left + static_cast<int>(c), top + k, static_cast<std::uint8_t>(t->text->chars[i]),
                lit ? highlight_colour : text_colour);
        }
    }
}

// A box is the ring of cells around its object's cell, in the code page's line characters.
void draw_box(console::screen& s, const placed_box& b) {
    const int c = column_of(s, b.at.x), r = row_of(s, b.at.y);
    constexpr std::uint8_t top_left = 0xDA, top_right = 0xBF, bottom_left = 0xC0, bottom_right = 0xD9,
                           across = 0xC4, down = 0xB3;
    put(s, c - 1, r - 1, top_left, box_colour);
    put(s, c, r - 1, across, box_colour);
    put(s, c + 1, r - 1, top_right, box_colour);
    put(s, c - 1, r, down, box_colour);
    put(s, c + 1, r, down, box_colour);
    put(s, c - 1, r + 1, bottom_left, box_colour);
    put(s, c, r + 1, across, box_colour);
    put(s, c + 1, r + 1, bottom_right, box_colour);
}

void bar(console::screen& s, int row, const std::string& text, std::uint8_t fg, std::uint8_t bg) {
    if (row < 1) return;
    for (int column = 1; column <= s.width; ++column) {
        const std::size_t k = static_cast<std::size_t>(column - 1);
        s.at(column, row) = console::cell{k < text.size() ? static_cast<std::uint8_t>(text[k]) : std::uint8_t{' '}, fg, bg};
    }
}

}  // namespace

const char* const help_line = "Space play/pause  Right/Left command  Down/Up page  Home/End  +/- speed  q quit";

void draw_frame(console::screen& s, const scene& at, const frame_status& status) {
    console::hide_cursor(s);
    for (auto& c : s.cells) c = console::cell{};
    if (at.kind == page_kind::map) {
        for (const placed_box& b : at.boxes) draw_box(s, b);
        for (const placed_tag& t : at.tags) put_text(s, column_of(s, t.at.x), row_of(s, t.at.y), *t.chars, tag_colour);
        // Objects last: in cells this coarse a box or a tag often falls on an object, which must
        // stay in sight.
        for (const placed_object& o : at.objects)
            put(s, column_of(s, o.at.x), row_of(s, o.at.y), static_cast<std::uint8_t>(o.glyph),
                side_styles[static_cast<std::size_t>(o.side)].console_colour);
    }
    draw_text(s, at.header);
    draw_text(s, at.main);
    if (!at.notices.empty()) {
        std::string line = "! " + at.notices.back();
        if (at.notices.size() > 1) line += " (and " + std::to_string(at.notices.size() - 1) + " more)";
        bar(s, picture_rows(s), line, notice_colour, console::black);
    }
    if (status.help) {
        bar(s, s.height, help_line, console::light_grey, status_background);
        return;
    }
    char head[96];
    std::snprintf(head, sizeof head, "%s page %d/%d  %d/%d (%.1f s)  %s  ", status.playing ? ">" : "||", at.page,
                  at.pages, at.time, at.end, status.seconds, status.speed.c_str());
    bar(s, s.height, head + (status.problem.empty() ? commands_line(at) : "! " + status.problem), console::light_grey,
        status_background);
}

}  // namespace playback

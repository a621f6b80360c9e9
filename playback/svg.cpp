/*
 * Builds SVG by appending to one output string, which the helpers share by reference. Text takes
 * one of two ways in: the game's bytes go through the code page 437 table, UTF-8 goes through the
 * escaper. scene_svg draws the whole picture from back to front, since SVG paints later elements
 * over earlier ones: background, objects, boxes, tags, panel texts, then notices. The smaller
 * public functions run the same helpers on one piece, so a piece reads as it does in the full
 * picture.
 */
#include "playback/svg.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "files/shown_names.h"
#include "format/cp437.h"

namespace playback {

namespace {

using format::game_height, format::game_width, format::line_height;

// A glyph as XML text: the characters of markup as their entities.
void append_glyph(std::string& out, char32_t glyph) {
    switch (glyph) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: format::append_utf8(out, glyph);
    }
}

// XML takes tab and line ends beside the printable characters.
std::size_t xml_character_length(std::string_view text) {
    // The first byte is read unchecked, so the text must not be empty; a result of 0 means XML
    // does not take that byte.
    return text[0] == '\t' || text[0] == '\n' || text[0] == '\r' ? 1 : files::printable_length(text);
}

// UTF-8 text as XML text. What XML does not take (a control byte, a byte that is not UTF-8)
// is shown as the game shows that byte: its code page 437 glyph.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t length = xml_character_length(text.substr(k));
        // A single byte may be markup and goes through append_glyph; a longer character cannot be,
        // and is copied whole.
        if (length == 1)
            append_glyph(out, static_cast<char32_t>(text[k]));
        else if (length > 1)
            out.append(text.substr(k, length));
        else
            append_glyph(out, format::cp437[static_cast<std::uint8_t>(text[k])]);
        // A byte of length 0 was written as its glyph above, so it still counts as one; without
        // the max the loop would never move past it.
        k += std::max<std::size_t>(length, 1);
    }
}

// The game's characters as their code page 437 glyphs, each one XML takes.
void append_game_text(std::string& out, std::string_view bytes) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (const char c : bytes) append_glyph(out, format::cp437[static_cast<std::uint8_t>(c)]);
}

// Writes elements straight into the picture: a frame of a large map holds many thousands.
struct element {
    std::string& out;
    // The constructor leaves the start tag unfinished, so a chain of attributes must end in
    // empty() or open(). After open() the caller writes the end tag itself; nothing here keeps
    // track of it.
    element(std::string& to, std::string_view name) : out(to) { out += '<', out += name; }
    element& attribute(std::string_view name, std::string_view value) {
        out += ' ', out += name, out += "=\"", append_escaped(out, value), out += '"';
        return *this;
    }
    element& attribute(std::string_view name, int value) {
        // A 32-bit int takes at most 11 characters, sign included, so the conversion has room and
        // its error result is not looked at.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out += ' ', out += name, out += "=\"", out.append(digits, end), out += '"';
        return *this;
    }
    // Without this overload a char would promote to int, and 'a' would be written as 97.
    element& attribute(std::string_view name, char value) { return attribute(name, std::string_view(&value, 1)); }
    void empty() { out += "/>\n"; }
    void open() { out += '>'; }
};

// One line of a text: runs of equal highlighting, the highlighted ones coloured.
void text_line_svg(std::string& out, const format::text& text, const format::panel_line& line, int x, int y) {
    element(out, "text").attribute("x", x).attribute("y", y).attribute("xml:space", "preserve").open();
    std::size_t at = line.begin;
    const std::size_t end = line.begin + line.length;
    // The highlighting may be shorter than the text; characters past its end count as plain.
    const auto lit = [&](std::size_t k) { return k < text.highlight.size() && text.highlight[k] == 1; };
    while (at < end) {
        // Highlighting 0 0 1 1 0 over "abcde" gives "ab" plain, "cd" in a tspan and "e" plain.
        // Each run holds at least one character, so the outer loop moves on.
        std::size_t run = at;
        while (run < end && lit(run) == lit(at)) ++run;
        if (lit(at)) element(out, "tspan").attribute("fill", svg_highlight).open();
        append_game_text(out, std::string_view(text.chars).substr(at, run - at));
        if (lit(at)) out += "</tspan>";
        at = run;
    }
    out += "</text>\n";
}

void placed_text_svg(std::string& out, std::string_view part, const std::optional<placed_text>& t) {
    if (!t) return;
    element(out, "g").attribute("class", part).attribute("data-text", t->id).open();
    out += '\n';
    // Lines beyond what the panel holds are left out, and a short text stops at its own last line.
    const int shown = std::min<int>(t->at.lines, static_cast<int>(t->lines.size()));
    for (int k = 0; k < shown; ++k)
        text_line_svg(out, *t->text, t->lines[static_cast<std::size_t>(k)], t->at.x, t->at.y + k * line_height + baseline);
    out += "</g>\n";
}

}  // namespace

std::string text_svg(std::string_view part, const placed_text& t) {
    std::string out;
    // The group is the one scene_svg writes, but without the surrounding group that sets the text
    // colour, so it has to be put inside an element that gives one.
    placed_text_svg(out, part, t);
    return out;
}

std::string game_text_svg(std::string_view bytes) {
    std::string out;
    append_game_text(out, bytes);
    return out;
}

std::string markup_escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

std::string scene_svg(const scene& s) {
    // Each notice adds one line below the game's screen; the viewBox and the background use this
    // same height, so the notices are neither cut off nor left without a background.
    const int height = game_height + line_height * static_cast<int>(s.notices.size());
    std::string out;
    out.reserve(1024 + 96 * s.objects.size());
    element(out, "svg")
        .attribute("xmlns", "http://www.w3.org/2000/svg")
        .attribute("width", game_width * picture_scale)
        .attribute("height", height * picture_scale)
        .attribute("viewBox", "0 0 " + std::to_string(game_width) + " " + std::to_string(height))
        .attribute("font-family", "monospace")
        .attribute("font-size", font_size)
        .attribute("data-page", s.page)
        .attribute("data-time", s.time)
        .open();
    out += "\n<title>Briefing page " + std::to_string(s.page) + " of " + std::to_string(s.pages) + " at " +
           ticks_and_seconds(s.time, s.ticks_per_second) + ": ";
    append_escaped(out, commands_line(s));
    out += "</title>\n";
    element(out, "rect").attribute("width", game_width).attribute("height", height).attribute("fill", "#000000").empty();

    // Text is placed by the top of its cell: the baseline stands lower.
    constexpr int to_baseline = baseline - line_height / 2;
    if (s.kind == page_kind::map) {
        // The middle anchor centres each glyph across its point, as to_baseline does down it: half
        // a line up to the cell's top, then down to the baseline.
        element(out, "g").attribute("class", "map").attribute("text-anchor", "middle").open();
        out += '\n';
        for (const placed_object& o : s.objects) {
            element(out, "text")
                .attribute("class", "object")
                .attribute("data-object", o.number)
                .attribute("x", o.at.x)
                .attribute("y", o.at.y + to_baseline)
                .attribute("fill", side_styles[static_cast<std::size_t>(o.side)].svg_colour)
                .open();
            append_escaped(out, std::string_view(&o.glyph, 1));
            out += "</text>\n";
        }
        // A box is centred on its point: at x 100 with a size of 12 it runs from 94 to 106. It has
        // no fill, so the object under it stays visible.
        for (const placed_box& b : s.boxes)
            element(out, "rect")
                .attribute("class", "box")
                .attribute("data-slot", b.slot)
                .attribute("data-object", b.object)
                .attribute("x", b.at.x - box_size / 2)
                .attribute("y", b.at.y - box_size / 2)
                .attribute("width", box_size)
                .attribute("height", box_size)
                .attribute("fill", "none")
                .attribute("stroke", svg_box)
                .attribute("stroke-width", "0.5")
                .empty();
        out += "</g>\n";
        // Tags come after the map group is closed, so they do not inherit its middle anchor and
        // start at their x instead of being centred on it.
        for (const placed_tag& t : s.tags) {
            element(out, "text")
                .attribute("class", "tag")
                .attribute("data-slot", t.slot)
                .attribute("data-tag", t.tag)
                .attribute("x", t.at.x)
                .attribute("y", t.at.y + to_baseline)
                .attribute("fill", svg_tag)
                .attribute("xml:space", "preserve")
                .open();
            append_game_text(out, *t.chars);
            out += "</text>\n";
        }
    }
    // The colour set here is what plain runs inherit; highlighted runs override it in their tspan.
    element(out, "g").attribute("fill", svg_text).open();
    out += '\n';
    placed_text_svg(out, "header", s.header);
    placed_text_svg(out, "main", s.main);
    out += "</g>\n";
    if (!s.notices.empty()) {
        element(out, "g").attribute("class", "notices").attribute("fill", svg_notice).open();
        out += '\n';
        for (std::size_t k = 0; k < s.notices.size(); ++k) {
            element(out, "text").attribute("x", 2).attribute("y", game_height + static_cast<int>(k) * line_height + baseline).open();
            // Notices are UTF-8, not the game's bytes, so they take the escaper rather than
            // append_game_text.
            append_escaped(out, s.notices[k]);
            out += "</text>\n";
        }
        out += "</g>\n";
    }
    return out + "</svg>\n";
}

}  // namespace playback

#include "playback/svg.h"

#include "console/cp437.h"

namespace playback {

namespace {

constexpr int picture_scale = 3;  // the picture's size over the game's 320 × 200 pixels
constexpr int box_size = 12;
constexpr int baseline = 6;     // from a text cell's top
constexpr std::string_view font_size = "6.6";  // a monospace cell 4 pixels wide

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string number(int n) { return std::to_string(n); }

std::string attribute(std::string_view name, const std::string& value) {
    return " " + std::string(name) + "=\"" + value + "\"";
}

// One line of a text: runs of equal highlighting, the highlighted ones coloured.
void text_line_svg(std::string& out, const format::text& text, const text_line& line, int x, int y) {
    out += "<text" + attribute("x", number(x)) + attribute("y", number(y)) + " xml:space=\"preserve\">";
    std::size_t at = line.begin;
    const std::size_t end = line.begin + line.length;
    const auto lit = [&](std::size_t k) { return k < text.highlight.size() && text.highlight[k] == 1; };
    while (at < end) {
        std::size_t run = at;
        while (run < end && lit(run) == lit(at)) ++run;
        const std::string chars = xml_text(std::string_view(text.chars).substr(at, run - at));
        out += lit(at) ? "<tspan fill=\"" + std::string(svg_highlight) + "\">" + chars + "</tspan>" : chars;
        at = run;
    }
    out += "</text>\n";
}

void placed_text_svg(std::string& out, const char* part, const std::optional<placed_text>& t) {
    if (!t) return;
    out += "<g" + attribute("class", part) + attribute("data-text", number(t->id)) + ">\n";
    const int shown = std::min<int>(t->at.lines, static_cast<int>(t->lines.size()));
    for (int k = 0; k < shown; ++k)
        text_line_svg(out, *t->text, t->lines[static_cast<std::size_t>(k)], t->at.x, t->at.y + k * line_height + baseline);
    out += "</g>\n";
}

}  // namespace

std::string markup_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string xml_text(std::string_view bytes) {
    std::string utf8;
    for (const char c : bytes) {
        const char32_t glyph = console::cp437[static_cast<std::uint8_t>(c)];
        append_utf8(utf8, glyph == 0 ? U' ' : glyph);
    }
    return markup_escaped(utf8);
}

std::string scene_svg(const scene& s) {
    const int height = game_height + line_height * static_cast<int>(s.notices.size());
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    out += attribute("width", number(game_width * picture_scale)) + attribute("height", number(height * picture_scale));
    out += attribute("viewBox", "0 0 " + number(game_width) + " " + number(height));
    out += attribute("font-family", "monospace") + attribute("font-size", std::string(font_size));
    out += attribute("data-page", number(s.page)) + attribute("data-time", number(s.time)) + ">\n";
    out += "<title>Briefing page " + number(s.page) + " of " + number(s.pages) + " at " + number(s.time) + "</title>\n";
    out += "<rect" + attribute("width", number(game_width)) + attribute("height", number(height)) + " fill=\"#000000\"/>\n";

    if (s.kind == page_kind::map) {
        out += "<g class=\"map\" text-anchor=\"middle\">\n";
        for (const placed_object& o : s.objects)
            out += "<text class=\"object\"" + attribute("data-object", number(o.number)) + attribute("x", number(o.at.x)) +
                   attribute("y", number(o.at.y + baseline - line_height / 2)) +
                   attribute("fill", std::string(side_styles[static_cast<std::size_t>(o.side)].svg_colour)) + ">" +
                   xml_text(std::string(1, o.glyph)) + "</text>\n";
        for (const placed_box& b : s.boxes)
            out += "<rect class=\"box\"" + attribute("data-slot", std::string(1, b.slot)) +
                   attribute("data-object", number(b.object)) + attribute("x", number(b.at.x - box_size / 2)) +
                   attribute("y", number(b.at.y - box_size / 2)) + attribute("width", number(box_size)) +
                   attribute("height", number(box_size)) + " fill=\"none\"" +
                   attribute("stroke", std::string(svg_box)) + " stroke-width=\"0.5\"/>\n";
        out += "</g>\n";
        for (const placed_tag& t : s.tags)
            out += "<text class=\"tag\"" + attribute("data-slot", std::string(1, t.slot)) + attribute("data-tag", number(t.tag)) +
                   attribute("x", number(t.at.x)) + attribute("y", number(t.at.y + baseline - line_height / 2)) +
                   attribute("fill", std::string(svg_tag)) + " xml:space=\"preserve\">" + xml_text(*t.chars) + "</text>\n";
    }
    out += "<g" + attribute("fill", std::string(svg_text)) + ">\n";
    placed_text_svg(out, "header", s.header);
    placed_text_svg(out, "main", s.main);
    out += "</g>\n";
    if (!s.notices.empty()) {
        out += "<g class=\"notices\"" + attribute("fill", std::string(svg_notice)) + ">\n";
        for (std::size_t k = 0; k < s.notices.size(); ++k)
            out += "<text x=\"2\"" + attribute("y", number(game_height + static_cast<int>(k) * line_height + baseline)) + ">" +
                   markup_escaped(s.notices[k]) + "</text>\n";
        out += "</g>\n";
    }
    return out + "</svg>\n";
}

}  // namespace playback

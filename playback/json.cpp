/*
 * Writes a mission and its timeline as JSON text, handed to a sink in pieces. The outer structure
 * is written by hand in write_json, while each record is built as a small JSON value, dumped and
 * dropped. The callers differ in where a page's timeline comes from: one already made, or one made
 * when its page is reached, which is why the notices are written last. Keys come out in the order
 * they are listed, as the JSON type is the ordered one.
 */
#include "playback/json.h"

#include <nlohmann/json.hpp>

#include "format/cp437.h"

namespace playback {

namespace {

using json = nlohmann::ordered_json;

template <typename value>
json or_null(const std::optional<value>& v) {
    return v ? json(*v) : json(nullptr);
}

// The game's bytes as the glyphs it shows for them.
std::string glyphs(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed: without the cast a byte from 0x80 up could give a wrong index. Each
        // byte gives one character, a space where the table holds 0, so the highlight positions of
        // text_json, counted in bytes, also count characters of "chars".
        const char32_t glyph = format::cp437[static_cast<std::uint8_t>(c)];
        format::append_utf8(out, glyph == 0 ? U' ' : glyph);
    }
    return out;
}

// An empty box or tag slot stays in its list as null, so a position in the list is still the
// slot's own.
json state_json(const state& s) {
    json boxes = json::array();
    for (const auto& b : s.boxes) boxes.push_back(or_null(b));
    json tags = json::array();
    for (const auto& t : s.tags)
        tags.push_back(t ? json{{"tag", t->tag}, {"x", t->x}, {"y", t->y}} : json(nullptr));
    return {{"header", or_null(s.header)}, {"main", or_null(s.main)}, {"center", s.center},
            {"zoom", s.zoom},            {"boxes", boxes},            {"tags", tags}};
}

json object_json(const format::mission& m, std::size_t k) {
    const format::object& o = m.objects[k];
    // The list is nested even for a single set, so a reader always picks the set first; the second
    // is given only when the mission has two.
    json coordinates = json::array({o.coords0});
    if (m.coords_sets == 2) coordinates.push_back(o.coords1);
    return {{"number", k},
            {"name", glyphs(o.name)},
            {"type", o.type},
            {"type_name", format::type_label(static_cast<std::uint8_t>(o.type))},
            {"reaction", o.reaction},
            {"cargo", glyphs(o.cargo)},
            {"coordinates", coordinates}};
}

json text_json(const format::text& text, std::size_t k) {
    json runs = json::array();
    // A highlight list shorter than the text leaves the rest unlit, and values other than 1 count
    // as unlit too.
    const auto lit = [&](std::size_t i) { return i < text.highlight.size() && text.highlight[i] == 1; };
    for (std::size_t i = 0; i < text.chars.size();) {
        if (!lit(i)) {
            ++i;
            continue;
        }
        // Highlights 0 1 1 0 1 over five characters give the runs [1, 3] and [4, 5].
        const std::size_t from = i;
        while (i < text.chars.size() && lit(i)) ++i;
        runs.push_back({from, i});
    }
    return {{"text", k + 1}, {"chars", glyphs(text.chars)}, {"highlights", runs}};
}

// Compact, with UTF-8 kept as it is; invalid UTF-8 becomes the replacement character instead of
// making dump throw.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Writes `count` items of a list, each dumped on a line of its own.
template <typename item_of>
void list(const json_sink& out, std::size_t count, item_of&& item) {
    out("[");
    for (std::size_t k = 0; k < count; ++k) {
        out(k == 0 ? "\n" : ",\n");
        out(dumped(item(k)));
    }
    out("]");
}

// The whole JSON: `page(k)` gives page k's timeline (from 0), which need last only until the
// next call; `notices` is read once every page is written, so that pages made as they are
// written may still add to it.
template <typename page_of>
void write_json(const format::mission& m, std::size_t pages, page_of&& page, const std::vector<notice>& notices,
                double ticks_per_second, const json_sink& out) {
    out("{\"mission\": {\"coordinate_sets\": " + std::to_string(m.coords_sets) + ", \"objects\": ");
    list(out, m.objects.size(), [&](std::size_t k) { return object_json(m, k); });
    out(",\n\"tags\": ");
    list(out, m.tags.size(), [&](std::size_t k) { return json{{"tag", k}, {"chars", glyphs(m.tags[k])}}; });
    out(",\n\"texts\": ");
    list(out, m.texts.size(), [&](std::size_t k) { return text_json(m.texts[k], k); });
    out("},\n\"pages\": [");
    for (std::size_t k = 0; k < pages; ++k) {
        const page_timeline& p = page(k);
        json head{{"page", k + 1},
                  {"kind", p.kind == page_kind::map ? "map" : "text"},
                  {"view_coord_set", p.view_coord_set},
                  {"end", p.end}};
        std::string opening = dumped(head);
        // The head's closing brace becomes a comma so that "steps" can be written into the same
        // object piece by piece; the "}" after the list closes it.
        opening.back() = ',';
        out((k == 0 ? "\n" : ",\n") + opening + " \"steps\": ");
        list(out, p.steps.size(), [&](std::size_t i) {
            const step& s = p.steps[i];
            json j{{"time", s.command.time},
                   {"seconds", s.command.time / ticks_per_second},
                   {"op", s.command.op},
                   {"command", command_name(s.command)}};
            if (s.line != 0) j["line"] = s.line;
            j["state"] = state_json(s.after);
            return j;
        });
        out("}");
    }
    out("],\n\"notices\": ");
    list(out, notices.size(), [&](std::size_t k) {
        const notice& n = notices[k];
        return json{{"page", n.page == 0 ? json(nullptr) : json(n.page)},
                    {"time", or_null(n.time)},
                    {"seconds", n.time ? json(*n.time / ticks_per_second) : json(nullptr)},
                    {"what", n.what}};
    });
    out("}\n");
}

}  // namespace

void write_timeline_json(const format::mission& m, const timeline& t, double ticks_per_second, const json_sink& out) {
    write_json(m, t.pages.size(), [&](std::size_t k) -> const page_timeline& { return t.pages[k]; }, t.notices,
               ticks_per_second, out);
}

void write_reading_json(const format::mission& m, const std::vector<format::loss>& losses, double ticks_per_second,
                        const json_sink& out) {
    // One vector serves both sides: make_page_timeline is handed it for each page, and write_json
    // reads it after the last one.
    std::vector<notice> notices = file_notices(losses);
    // Holds the page being written; the lambda returns a reference to it, and its next call
    // overwrites it.
    page_timeline current;
    write_json(m, m.pages.size(),
               [&](std::size_t k) -> const page_timeline& { return current = make_page_timeline(m, k, notices); },
               notices, ticks_per_second, out);
}

std::string timeline_json(const format::mission& m, const timeline& t, double ticks_per_second) {
    std::string text;
    write_timeline_json(m, t, ticks_per_second, [&](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace playback

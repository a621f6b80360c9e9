#include "playback/html.h"

#include <map>

#include <nlohmann/json.hpp>

#include "playback/page_files.h"
#include "playback/scene.h"
#include "playback/svg.h"

namespace playback {

namespace {

using json = nlohmann::ordered_json;

// A text as a page of this kind places it, drawn once for every moment that shows it.
struct text_pictures {
    const format::mission& m;
    json drawn = json::object();

    // The key under which the page finds the text's picture, or null for no text.
    json key(page_kind kind, bool header, std::optional<word> id) {
        const std::optional<placed_text> t = place(m, id, kind, header ? format::text_slot::header : format::text_slot::main);
        if (!t) return nullptr;
        const std::string name = std::string(kind == page_kind::map ? "map" : "text") + (header ? " header " : " main ") +
                                 std::to_string(*id);
        if (!drawn.contains(name)) drawn[name] = text_svg(header ? "header" : "main", *t);
        return name;
    }
};

std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Appends `count` items as a JSON list, each made and written in turn: a large briefing's data
// is never held as a tree whole.
template <typename item_of>
void add_list(std::string& out, std::size_t count, item_of&& item) {
    out += '[';
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) out += ',';
        out += dumped(item(k));
    }
    out += ']';
}

// `count` items, each as JSON.
template <typename item_of>
std::vector<std::string> listed(std::size_t count, item_of&& item) {
    std::vector<std::string> out(count);
    for (std::size_t k = 0; k < count; ++k) out[k] = dumped(item(k));
    return out;
}

// A page's moments, each by what it shows: its start and every time something acts, up to its
// end. The page draws the pictures from them and from what the data holds once.
void add_page(std::string& out, const timeline& t, std::size_t k, text_pictures& texts) {
    const page_timeline& p = t.pages[k];
    std::vector<std::size_t> acting_position(p.steps.size());
    for (std::size_t i = 0; i < p.acting_order.size(); ++i) acting_position[p.acting_order[i]] = i;
    std::vector<int> times{0};
    for (const int moment : moments(p))
        if (moment > 0) times.push_back(moment);
    std::string head = dumped({{"end", std::max(p.end, 0)},
                               {"kind", p.kind == page_kind::map ? "map" : "text"},
                               {"second_set", p.view_coord_set == 1 && texts.m.coords_sets == 2}});
    head.back() = ',';
    out += head + "\"steps\":";
    add_list(out, p.acting_order.size(), [&](std::size_t i) {
        const step& s = p.steps[p.acting_order[i]];
        return json{{"time", s.command.time}, {"index", p.acting_order[i]}, {"text", step_source(t, s)}};
    });
    out += ",\"frames\":";
    add_list(out, times.size(), [&](std::size_t i) {
        const int time = times[i];
        const state s = state_at(p, time);
        const auto acting = steps_of_moment(p, time);
        json boxes = json::array(), tags = json::array();
        for (const auto& b : s.boxes) boxes.push_back(b ? json(*b) : json(nullptr));
        for (const auto& tag : s.tags) tags.push_back(tag ? json{tag->tag, tag->x, tag->y} : json(nullptr));
        const std::size_t from = acting.empty() ? 0 : acting_position[static_cast<std::size_t>(acting.front() - p.steps.data())];
        return json{{"time", time},
                    {"view", {s.center[0], s.center[1], s.zoom[0], s.zoom[1]}},
                    {"boxes", boxes},
                    {"tags", tags},
                    {"header", texts.key(p.kind, true, s.header)},
                    {"main", texts.key(p.kind, false, s.main)},
                    {"acting", {from, from + acting.size()}}};
    });
    out += '}';
}

// The map's letters that the mission uses, each with the types it stands for.
json legend(const format::mission& m) {
    std::map<char, std::vector<std::string>> types;
    for (const format::object& o : m.objects) {
        auto& names = types[glyph_of(o.type)];
        const std::string name(format::type_label(static_cast<std::uint8_t>(o.type)));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    json out = json::array();
    for (const auto& [glyph, names] : types) {
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        out.push_back({std::string(1, glyph), joined});
    }
    return out;
}

// The parts as page_data gives them, each piece handed to `put` in turn.
template <class put_text>
void join(const page_parts& parts, put_text&& put) {
    put(std::string_view(parts.head).substr(0, parts.head.size() - 1));
    const auto list = [&](std::string_view key, const std::vector<std::string>& items, std::string_view more) {
        put(key);
        for (std::size_t k = 0; k < items.size(); ++k) put(k > 0 ? "," : ""), put(items[k]);
        put(more);
    };
    list(",\"objects\":[", parts.objects, "],");
    list("\"tags\":[", parts.tags, "],");
    list("\"pages\":[", parts.pages, "],\"texts\":{");
    for (std::size_t k = 0; k < parts.texts.size(); ++k) put(k > 0 ? "," : ""), put(parts.texts[k].first), put(":"), put(parts.texts[k].second);
    list("},\"notices\":[", parts.notices, "]}");
}

// Inside a script element only "</script" could end the data early, and an XML reader of the
// page would take "<" and "&" as markup: JSON allows all three escaped.
bool unsafe_in_script(char c) { return c == '<' || c == '>' || c == '&'; }
std::string_view script_safe(char c) { return c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : "\\u0026"; }

// The data of `parts` as the page holds it, after `out`, which is grown once to its size.
void append_script_safe(std::string& out, const page_parts& parts) {
    std::size_t size = out.size();
    join(parts, [&](std::string_view t) {
        size += t.size();
        for (const char c : t)
            if (unsafe_in_script(c)) size += script_safe(c).size() - 1;
    });
    out.reserve(size);
    join(parts, [&](std::string_view t) {
        std::size_t from = 0;
        for (std::size_t at = 0; at < t.size(); ++at) {
            if (!unsafe_in_script(t[at])) continue;
            out += t.substr(from, at - from);
            out += script_safe(t[at]);
            from = at + 1;
        }
        out += t.substr(from);
    });
}

std::string escaped(const std::string& text) { return markup_escaped(text); }

}  // namespace

page_parts page_data_parts(const format::mission& m, const timeline& t, double ticks_per_second) {
    page_parts parts;
    json side_colours = json::array();
    for (const side_style& side : side_styles) side_colours.push_back(side.svg_colour);
    const auto& map_set = m.settings[static_cast<std::size_t>(format::triple::map_set)];
    const json picture{{"width", format::game_width},   {"height", format::game_height}, {"scale", picture_scale},
                       {"line_height", format::line_height}, {"baseline", baseline}, {"font_size", font_size},
                       {"box", box_size},       {"sides", side_colours}, {"box_colour", svg_box},
                       {"tag_colour", svg_tag}, {"text_colour", svg_text}, {"notice_colour", svg_notice}};
    parts.head = dumped({{"ticks_per_second", ticks_per_second},
                         {"map_set", {map_set[0], map_set[1]}},
                         {"picture", picture},
                         {"legend", legend(m)}});
    parts.objects = listed(m.objects.size(), [&](std::size_t k) {
        const format::object& o = m.objects[k];
        return json{std::string(1, glyph_of(o.type)), static_cast<int>(side_of(o.reaction)), o.coords0[0], o.coords0[1],
                    o.coords1[0], o.coords1[1]};
    });
    parts.tags = listed(m.tags.size(), [&](std::size_t k) { return json(game_text_svg(m.tags[k])); });
    text_pictures texts{m};
    parts.pages.resize(t.pages.size());
    for (std::size_t k = 0; k < t.pages.size(); ++k) add_page(parts.pages[k], t, k, texts);
    for (const auto& [key, picture_of] : texts.drawn.items()) parts.texts.emplace_back(dumped(key), dumped(picture_of));
    parts.notices = listed(t.notices.size(), [&](std::size_t k) {
        const notice& n = t.notices[k];
        const std::string text = describe(n, ticks_per_second);
        return json{{"page", n.page}, {"time", std::max(n.time.value_or(0), 0)}, {"text", text}, {"svg", markup_escaped(text)}};
    });
    return parts;
}

std::string joined(const page_parts& parts) {
    std::size_t size = 0;
    join(parts, [&](std::string_view t) { size += t.size(); });
    std::string out;
    out.reserve(size);
    join(parts, [&](std::string_view t) { out += t; });
    return out;
}

std::string page_data(const format::mission& m, const timeline& t, double ticks_per_second) {
    return joined(page_data_parts(m, t, ticks_per_second));
}

std::string briefing_page(const format::mission& m, const timeline& t, const std::string& title,
                          double ticks_per_second) {
    return briefing_page(page_data_parts(m, t, ticks_per_second), title, nullptr);
}

std::string briefing_page(const page_parts& parts, const std::string& title, const page_additions* studio) {
    // Markup that reads the same as HTML and as XML, so that any XML reader can check the page.
    std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                      "<meta charset=\"utf-8\"/>\n";
    // Nothing is fetched, but in the studio what its own server sends.
    out += std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
                       "script-src 'unsafe-inline'") + (studio ? "; connect-src 'self'" : "") + "\"/>\n";
    out += "<title>Briefing: " + escaped(title) + "</title>\n<style>\n" + page_style + "</style>\n</head>\n<body>\n";
    out += "<h1>Briefing: " + escaped(title) + "</h1>\n";
    out += page_body;
    if (studio) out += studio->body;
    out += "<script type=\"application/json\" id=\"briefing\">";
    append_script_safe(out, parts);
    out += "</script>\n";
    // The script's "<" and "&" are character data to an XML reader, a comment to the browser.
    // Blank lines part the player's script and the studio's, as they part the files of each.
    out += studio ? "<script nonce=\"" + std::string(studio->nonce) + "\">" : std::string("<script>");
    out += std::string("//<![CDATA[\n\n") + page_script + "\n";
    if (studio) out += std::string("\n") + studio->script;
    out += "//]]></script>\n</body>\n</html>\n";
    return out;
}

}  // namespace playback

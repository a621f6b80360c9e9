#include "playback/html.h"

#include <map>

#include <nlohmann/json.hpp>

#include "playback/layout.h"
#include "playback/page_script.h"
#include "playback/scene.h"
#include "playback/svg.h"

namespace playback {

namespace {

using json = nlohmann::ordered_json;

// The moments a page can show: its start and every time something acts, up to its end.
json page_json(const format::mission& m, const timeline& t, std::size_t k, double ticks_per_second, std::size_t& size) {
    const page_timeline& p = t.pages[k];
    std::vector<int> times{0};
    for (const int moment : moments(p))
        if (moment > 0) times.push_back(moment);
    json frames = json::array();
    for (const int time : times) {
        const scene s = compose(m, t, k, time, ticks_per_second);
        std::string picture = scene_svg(s);
        size += picture.size();
        if (size > page_size_limit)
            throw page_too_large("the web page would pass " + std::to_string(page_size_limit >> 20) +
                                 " MB by page " + std::to_string(k + 1) + ": too many moments of too many objects");
        frames.push_back({{"time", time},
                          {"view", {s.state.center[0], s.state.center[1], s.state.zoom[0], s.state.zoom[1]}},
                          {"commands", s.commands},
                          {"svg", std::move(picture)}});
    }
    json steps = json::array();
    for (const std::size_t i : p.acting_order) steps.push_back({{"time", p.steps[i].command.time}, {"text", step_source(t, p.steps[i])}});
    return {{"end", std::max(p.end, 0)}, {"kind", p.kind == page_kind::map ? "map" : "text"}, {"steps", steps}, {"frames", frames}};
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

// Inside a script element only "</script" could end the data early; JSON allows "<" escaped.
std::string script_safe(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '<' ? std::string("\\u003c") : std::string(1, c);
    return out;
}

std::string escaped(const std::string& text) { return markup_escaped(text); }

}  // namespace

std::string page_data(const format::mission& m, const timeline& t, double ticks_per_second) {
    json pages = json::array();
    std::size_t size = 0;
    for (std::size_t k = 0; k < t.pages.size(); ++k) pages.push_back(page_json(m, t, k, ticks_per_second, size));
    json notices = json::array();
    for (const notice& n : t.notices)
        notices.push_back({{"page", n.page}, {"time", std::max(n.time.value_or(0), 0)}, {"text", describe(n)}});
    const auto& map_set = m.settings[static_cast<std::size_t>(format::triple::map_set)];
    const json data{{"ticks_per_second", ticks_per_second},
                    {"map_set", {map_set[0], map_set[1]}},
                    {"legend", legend(m)},
                    {"pages", pages},
                    {"notices", notices}};
    return data.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string briefing_page(const format::mission& m, const timeline& t, const std::string& title,
                          double ticks_per_second, page_use use) {
    const bool studio = use == page_use::studio;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing is fetched, but in the studio what its own server sends.
    out += std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
                       "script-src 'unsafe-inline'") + (studio ? "; connect-src 'self'" : "") + "\">\n";
    out += "<title>Briefing: " + escaped(title) + "</title>\n<style>" + page_style + "</style>\n</head>\n<body>\n";
    out += "<h1>Briefing: " + escaped(title) + "</h1>\n";
    out += page_body;
    out += "<script type=\"application/json\" id=\"briefing\">" + script_safe(page_data(m, t, ticks_per_second)) + "</script>\n";
    out += std::string("<script>const studio = ") + (studio ? "true" : "false") + ";\n" + page_script + "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace playback

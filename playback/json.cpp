#include "playback/json.h"

#include <nlohmann/json.hpp>

namespace playback {

namespace {

using json = nlohmann::ordered_json;

template <typename value>
json or_null(const std::optional<value>& v) {
    return v ? json(*v) : json(nullptr);
}

json state_json(const state& s) {
    json boxes = json::array();
    for (const auto& b : s.boxes) boxes.push_back(or_null(b));
    json tags = json::array();
    for (const auto& t : s.tags)
        tags.push_back(t ? json{{"tag", t->tag}, {"x", t->x}, {"y", t->y}} : json(nullptr));
    return {{"header", or_null(s.header)}, {"main", or_null(s.main)}, {"center", s.center},
            {"zoom", s.zoom},            {"boxes", boxes},            {"tags", tags}};
}

}  // namespace

std::string timeline_json(const timeline& t) {
    json pages = json::array();
    for (std::size_t k = 0; k < t.pages.size(); ++k) {
        const page_timeline& p = t.pages[k];
        json steps = json::array();
        for (const step& s : p.steps)
            steps.push_back({{"time", s.command.time}, {"op", s.command.op}, {"command", command_name(s.command)},
                             {"state", state_json(s.after)}});
        pages.push_back({{"page", k + 1},
                         {"kind", p.kind == page_kind::map ? "map" : "text"},
                         {"view_coord_set", p.view_coord_set},
                         {"end", p.end},
                         {"steps", steps}});
    }
    json notices = json::array();
    for (const notice& n : t.notices)
        notices.push_back({{"page", n.page == 0 ? json(nullptr) : json(n.page)}, {"time", or_null(n.time)}, {"what", n.what}});
    const json out{{"pages", pages}, {"notices", notices}};
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace playback

#include "playback/layout.h"

#include <algorithm>

namespace playback {

namespace {

const format::triple_value& setting(const format::mission& m, format::triple t) {
    return m.settings[static_cast<std::size_t>(t)];
}

// Pixels from map units, computed wide: coordinates and zooms are full 16-bit words.
int scaled(int units, int zoom) { return static_cast<int>(static_cast<long long>(units) * zoom / zoom_unit); }

}  // namespace

panel panel_at(const format::triple_value& t, int bottom) {
    panel p;
    p.x = std::clamp<int>(t[0], 0, game_width - cell_width);
    p.y = std::clamp<int>(t[1], 0, game_height);
    p.columns = std::max(1, (game_width - 2 * p.x) / cell_width);
    p.lines = std::max(0, (std::clamp(bottom, p.y, game_height) - p.y) / line_height);
    return p;
}

page_panels panels_for(const format::mission& m, page_kind kind) {
    const bool map = kind == page_kind::map;
    const auto& top = setting(m, map ? format::triple::map_top : format::triple::full_top);
    const auto& bottom = setting(m, map ? format::triple::map_bot : format::triple::full_bot);
    // The header runs down to the bottom text when that stands below it.
    const int header_foot = bottom[1] > top[1] ? bottom[1] : game_height;
    return {panel_at(top, header_foot), panel_at(bottom, game_height)};
}

pixel project(const format::mission& m, const state& view, word x, word y) {
    const auto& map = setting(m, format::triple::map_set);
    return {game_width / 2 + map[0] + scaled(x - view.center[0], view.zoom[0]),
            game_height / 2 + map[1] - scaled(y - view.center[1], view.zoom[1])};
}

std::vector<text_line> wrap(const std::string& chars, int columns) {
    std::vector<text_line> lines;
    const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
    std::size_t at = 0;
    const std::size_t n = chars.size();
    while (at < n) {
        std::size_t end = at;  // the line so far: [at, end)
        std::size_t next = at;
        while (next < n && chars[next] != '\n') {
            std::size_t word_end = next;
            while (word_end < n && chars[word_end] != ' ' && chars[word_end] != '\n') ++word_end;
            if (word_end - at > width) {
                // The word does not fit: cut it when it is the line's first, else break before it.
                if (end == at) end = next = at + width;
                break;
            }
            end = word_end;
            next = word_end;
            while (next < n && chars[next] == ' ') ++next;  // spaces at a break are dropped
            if (next - at > width) break;
        }
        lines.push_back({at, end - at});
        at = next;
        if (at < n && chars[at] == '\n') ++at;
    }
    return lines;
}

}  // namespace playback

#include "format/text_panels.h"

#include <algorithm>
#include <array>
#include <utility>

namespace format {

namespace {

// The ops that show a text, and where.
constexpr auto text_ops = std::to_array<std::pair<word, text_slot>>({{11, text_slot::header}, {12, text_slot::main}});

// The settings triples of each page kind: the header's, then the main text's.
struct kind_triples {
    triple header, main;
};
constexpr kind_triples map_triples{triple::map_top, triple::map_bot};
constexpr kind_triples text_triples{triple::full_top, triple::full_bot};

const triple_value& setting(const mission& m, triple t) { return m.settings[static_cast<std::size_t>(t)]; }

// The panel whose top left the triple places, down to `bottom`.
panel panel_at(const triple_value& t, int bottom) {
    panel p;
    p.x = std::clamp<int>(t[0], 0, game_width - cell_width);
    p.y = std::clamp<int>(t[1], 0, game_height);
    p.columns = std::max(1, (game_width - 2 * p.x) / cell_width);
    p.lines = std::max(0, (std::clamp(bottom, p.y, game_height) - p.y) / line_height);
    return p;
}

}  // namespace

page_kind kind_of(const page& p) {
    for (const command& c : p.commands) {
        const command_entry* entry = command_by_op(c.op);
        if (!entry || c.op == end_op) break;
        if (entry->map) return page_kind::map;
    }
    return page_kind::text;
}

std::optional<text_slot> slot_shown_by(word op) {
    for (const auto& [shown_by, slot] : text_ops)
        if (shown_by == op) return slot;
    return std::nullopt;
}

triple placed_by(page_kind kind, text_slot slot) {
    const kind_triples& triples = kind == page_kind::map ? map_triples : text_triples;
    return slot == text_slot::header ? triples.header : triples.main;
}

panel panel_of(const mission& m, page_kind kind, text_slot slot) {
    const triple_value& top = setting(m, placed_by(kind, text_slot::header));
    const triple_value& bottom = setting(m, placed_by(kind, text_slot::main));
    if (slot == text_slot::main) return panel_at(bottom, game_height);
    return panel_at(top, bottom[1] > top[1] ? bottom[1] : game_height);
}

std::array<panel, panel_count> panels_of(const mission& m) {
    std::array<panel, panel_count> panels;
    for (const page_kind kind : {page_kind::map, page_kind::text})
        for (const text_slot slot : {text_slot::header, text_slot::main}) panels[panel_index(kind, slot)] = panel_of(m, kind, slot);
    return panels;
}

std::vector<panel_line> lines_in(const panel& at, std::string_view chars) {
    std::vector<panel_line> lines;
    const std::size_t width = static_cast<std::size_t>(std::max(at.columns, 1));
    std::size_t from = 0;
    const std::size_t n = chars.size();
    while (from < n) {
        std::size_t end = from;  // the line so far: [from, end)
        std::size_t next = from;
        while (next < n && chars[next] != '\n') {
            std::size_t word_end = next;
            while (word_end < n && chars[word_end] != ' ' && chars[word_end] != '\n') ++word_end;
            if (word_end - from > width) {
                // The word does not fit: cut it when it is the line's first, else break before it.
                if (end == from) end = next = from + width;
                break;
            }
            end = word_end;
            next = word_end;
            while (next < n && chars[next] == ' ') ++next;  // spaces at a break are dropped
            if (next - from > width) break;
        }
        lines.push_back({from, end - from});
        from = next;
        if (from < n && chars[from] == '\n') ++from;
    }
    return lines;
}

}  // namespace format

// What the terminal backends of every system share: typed characters as keys, whether colour
// is wanted, a frame fitted to the terminal before a backend draws it, and keys read between
// frames.
#include "console/terminal.h"

#include <string>

#include "console/system_keys.h"
#include "format/cp437.h"

namespace console {

std::optional<key_code> key_in(std::span<const system_key> table, int name) {
    for (const auto& k : table)
        if (k.name == name) return k.code;
    return std::nullopt;
}

std::optional<key_code> key_for_character(char32_t character) {
    switch (character) {
        case 0: return std::nullopt;  // no character at all
        case '\r':
        case '\n': return key_enter;
        case 127: return key_backspace;  // what most terminals send for Backspace; 8 is itself
        default: return format::cp437_byte(character);
    }
}

bool colour_allowed(const char* no_color) { return no_color == nullptr || *no_color == '\0'; }

// A screen of a new size is drawn whole; a terminal too small for it shows only a request to
// grow, once.
void terminal::draw(const screen& s) {
    if (s.size() != drawn_size_) {
        drawn_size_ = s.size();
        drawn_.assign(s.cells.size(), cell{});
        drawn_valid_ = false;
        showing_request_ = false;
    }
    if (!large_enough()) {
        if (!showing_request_) {
            show_request("Please make the terminal at least " + std::to_string(s.width) + " columns wide and " +
                         std::to_string(s.height) + " rows high.");
            cursor_state_ = -1;
            drawn_valid_ = false;
            showing_request_ = true;
        }
        return;
    }
    showing_request_ = false;
    draw_cells(s);
}

// Both backends read keys the same way; they differ in drawing and in what an event is.
bool terminal::key_waiting(const screen& s) {
    draw(s);
    while (!pending_) {
        const event e = next_event(false);
        if (e.kind == event::nothing) break;
        if (e.kind == event::key) pending_ = e.code;
        else draw(s);
    }
    return pending_.has_value();
}

key_code terminal::read_key(const screen& s) {
    for (;;) {
        draw(s);
        if (pending_) {
            const key_code key = *pending_;
            pending_.reset();
            return key;
        }
        const event e = next_event(true);
        if (e.kind == event::key) return e.code;
    }
}

}  // namespace console

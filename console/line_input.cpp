#include "console/line_input.h"

namespace console {

std::string read_line(screen& s, key_source& keys, int limit) {
    std::string line;
    for (;;) {
        const key_code key = get_key(s, keys);
        if (key == key_enter) return line;
        if (key == key_backspace || key == key_left) {
            if (!line.empty()) {
                line.pop_back();
                write(s, "\b \b");
            }
        } else if (key != 0 && key <= 0xFF) {
            if (static_cast<int>(line.size()) < limit) {
                line.push_back(static_cast<char>(key));
                // Drawn as a glyph even for a bell or a line feed, so the echo always matches
                // the line and Backspace erases the character it removes.
                put_glyph(s, static_cast<std::uint8_t>(key));
            }
        }
    }
}

}  // namespace console

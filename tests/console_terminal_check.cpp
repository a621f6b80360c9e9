// A small program on the terminal backend for the tmux check: draws code page 437 glyphs in
// colour, shows the code of every key, and ends by 'q' (status 0) or by an exception ('x').
// 's' shows the terminal's size, 'r' asks for resizes as keys, 'L' goes on on a larger screen
// (100 × 30) with its last cell marked.
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "console/terminal.h"

int main() {
    try {
        console::terminal terminal;
        console::screen s;
        console::set_background(s, console::blue);
        console::write(s, "\x01\xB0\xC9\x82\xE3\x1B\x7F\x09");
        console::set_text_colour(s, console::green);
        console::print(s, "\x07 green on blue");
        console::set_text_colour(s, console::light_grey);
        console::set_background(s, console::black);
        console::go_to(s, 1, 2);
        console::print(s, "pid %d", static_cast<int>(getpid()));
        for (int count = 1;; ++count) {
            const console::key_code key = terminal.read_key(s);
            if (key == 'q') return 0;
            if (key == 'x') throw std::runtime_error("thrown while the screen was up");
            if (key == 'r') terminal.report_resizes(true);
            if (key == 'L') {
                s = console::screen({100, 30});
                console::go_to(s, 100, 30);
                console::write(s, "#");
            }
            if (key == 's') {
                const auto size = terminal.size();
                console::go_to(s, 1, 4);
                console::print(s, "size %dx%d", size->width, size->height);
            }
            console::go_to(s, 1, 3);
            console::print(s, "key %04X #%d", key, count);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "check: %s\n", error.what());
        return 2;
    }
}

// The real terminal: draws the screen model and reads the keyboard, with ncursesw on POSIX
// systems (terminal_posix.cpp) and through the console's cell API on Windows
// (terminal_windows.cpp). The only place that touches the terminal; everything else draws on a
// console::screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace console {

// The key code of a key without a character as the system names it (an ncurses KEY_UP,
// KEY_F(1), ...; a Windows virtual-key code VK_UP, VK_F1, ...), or nothing for a key the
// screens have no code for.
std::optional<key_code> key_for_function_key(int system_key);
// The key code of a typed character: Enter and Backspace in all their forms, ASCII as itself,
// beyond ASCII its code page 437 byte; nothing for a character the code page lacks.
std::optional<key_code> key_for_character(char32_t character);

// The no-colour convention: colour is left out when NO_COLOR is set and not empty. Takes the
// variable's value, or null when it is not set.
bool colour_allowed(const char* no_color);

// Owns the terminal from construction to destruction, and puts it back as it was found on
// every way out: the destructor, SIGINT, SIGTERM, SIGHUP and SIGQUIT (restored, then the
// signal ends the process as it would have; on Windows Ctrl+C, Ctrl+Break and closing the
// console), and an exception that escapes main. Ctrl-Z gives the terminal back too; after fg
// the whole screen is drawn again and every key counts. Only one can exist at a time.
class terminal : public key_source {
public:
    // Without colour, reverse video shows what a background colour marks and bold what a text
    // colour marks. Throws std::runtime_error when standard input and output are not a usable
    // terminal, or TERM names no terminal that can move the cursor (then before anything is
    // sent to it).
    explicit terminal(bool colour = true);
    ~terminal() override;
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;

    // Both draw the screen first, at the terminal's top left. A terminal smaller than the screen
    // shows a plain request to enlarge it, and no key counts until it is large enough.
    bool key_waiting(const screen& s) override;
    // Throws std::runtime_error when the terminal can no longer be read (its input has ended).
    key_code read_key(const screen& s) override;
    // The terminal's columns and rows as they stand now.
    std::optional<screen_size> size() override;
    // A resize always draws the screen again; once asked, it is also read as key_resize, so that
    // a screen made for the terminal's size can be made anew.
    void report_resizes(bool on) { report_resizes_ = on; }

private:
    struct event {
        enum kind_type { nothing, other, key } kind;  // other: a key without a code
        key_code code;
    };
    void draw(const screen& s);
    // Each backend's own: the cells that changed (all when drawn_valid_ is false), the cursor and
    // the bell; a request alone on a blank terminal.
    void draw_cells(const screen& s);
    void show_request(const std::string& request);
    bool large_enough() const;
    event next_event(bool wait);

    std::vector<cell> drawn_;    // what the terminal shows, for a screen of drawn_size_
    screen_size drawn_size_{0, 0};  // none yet
    bool drawn_valid_ = false;   // false: everything is drawn again
    bool report_resizes_ = false;
    bool showing_request_ = false;
    int cursor_state_ = -1;      // whether the cursor was last shown (1) or hidden (0)
    int bells_rung_ = 0;
    std::optional<key_code> pending_;  // seen by key_waiting, not yet read
};

}  // namespace console

/*
 * Draws the two fixed bars once, then loops: ask for a name, show it in the bottom bar, load the
 * bytes and hand the image to the menu. The bars lie outside the working window, rows 2 to 22, so
 * they stay while that window is cleared and refilled. When the menu returns, or a file cannot be
 * opened, the loop goes back to the prompt.
 */
#include "viewer/file_loop.h"

#include <string_view>
#include <utility>

#include "console/line_input.h"
#include "files/briefing_names.h"
#include "viewer/menu.h"

namespace viewer {
namespace {

constexpr std::string_view title = "X-WING BRIEFING READER";
constexpr int title_indent = 18;
constexpr int file_bar_row = 23;
constexpr int name_column = 7;  // just past "File: " in the file bar
// The working window between the title bar and the file bar.
constexpr int window_top = 2, window_bottom = 22;
constexpr int name_limit = 77;
constexpr int prompt_row = 3, cannot_open_row = 15;

void draw_frame(console::screen& s) {
    console::clear_window(s);
    console::set_text_colour(s, console::light_grey);
    console::set_background(s, console::blue);
    // The resize below fills the row with blanks, so the blue spans all of it; it would also cut a
    // longer text at the last column.
    std::string bar(title_indent, ' ');
    bar.append(title).append(" ").append(credit);
    bar.resize(console::columns, ' ');
    console::go_to(s, 1, 1);
    console::write(s, bar);
    std::string file_bar = "File:";
    file_bar.resize(console::columns, ' ');
    console::go_to(s, 1, file_bar_row);
    console::write(s, file_bar);
    console::set_background(s, console::black);
}

void use_working_window(console::screen& s) {
    console::set_window(s, 1, window_top, console::columns, window_bottom);
}

// The window is opened to the whole screen first, because row 23 lies outside the working one.
// Clearing from column 7 removes what a longer earlier name would leave behind.
void show_file_name(console::screen& s, const std::string& name) {
    console::set_window(s, 1, 1, console::columns, console::rows);
    console::set_background(s, console::blue);
    console::go_to(s, name_column, file_bar_row);
    console::clear_to_end_of_row(s);
    console::write(s, name);
    use_working_window(s);
    console::set_background(s, console::black);
}

}  // namespace

program_end run_viewer(console::screen& s, console::key_source& keys, const file_opener& open,
                       const std::optional<std::string>& first_name) {
    draw_frame(s);
    // Answers the first prompt only. It is reset after the open, failed or not, so a name that
    // cannot be opened is not tried again for ever.
    std::optional<std::string> given = first_name;
    try {
        for (;;) {
            // Needed in each round, since run_menu hides the cursor.
            console::show_cursor(s);
            use_working_window(s);
            console::go_to(s, 1, prompt_row);
            console::print(s, "Enter the name of the briefing file you wish to view: (no extension)\n\r");
            std::string name;
            if (given) {
                name = *given;
                for (char c : name) console::put_glyph(s, static_cast<std::uint8_t>(c));  // as if typed
            } else {
                name = console::read_line(s, keys, name_limit);
            }
            show_file_name(s, name);
            auto bytes = open(files::briefing_file_name(name));
            given.reset();
            if (!bytes) {
                console::clear_window(s);
                console::go_to(s, 1, cannot_open_row);
                console::print(s, "Cannot open file.");
                continue;
            }
            const format::briefing_image image{std::move(*bytes)};
            console::clear_window(s);
            run_menu(s, keys, image);
        }
    } catch (const program_end& end) {
        return end;
    }
}

}  // namespace viewer

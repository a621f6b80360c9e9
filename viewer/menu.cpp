/*
 * Draws a five-line menu and turns key presses into a selected index, which picks the screen group
 * to run on the briefing image. The selection outlives each screen group, so the menu comes back
 * with the same line highlighted. Control leaves the loop by returning for another briefing or by
 * throwing program_end, whether from Quit here or from show_map.
 */
#include "viewer/menu.h"

#include <array>

#include "viewer/map_screens.h"
#include "viewer/object_screens.h"
#include "viewer/program_end.h"
#include "viewer/text_screens.h"

namespace viewer {
namespace {

enum class choice { objects, map_info, text_info, quit, another };

struct menu_item {
    const char* label;
    choice what;
};
// The position here is both the selection index and the row offset: index 0 is drawn on row 7,
// index 4 on row 11.
constexpr auto items = std::to_array<menu_item>({
    {"Objects", choice::objects},
    {"Map info", choice::map_info},
    {"Text info", choice::text_info},
    {"Quit", choice::quit},
    {"Another briefing", choice::another},
});
constexpr int first_item_row = 7;

void draw_item(console::screen& s, int index, std::uint8_t background) {
    console::set_background(s, background);
    console::go_to(s, 1, first_item_row + index);
    console::print(s, "%s", items[static_cast<std::size_t>(index)].label);
    // Black is put back so that text printed later does not take on the highlight.
    console::set_background(s, console::black);
}

void draw_menu(console::screen& s, int selected) {
    console::go_to(s, 1, 1);
    console::print(s, "**\n\r");
    console::print(s, "** X-Wing briefing file reader.\n\r");
    console::print(s, "** %.*s\n\r", static_cast<int>(credit.size()), credit.data());
    console::print(s, "**\n\r");
    for (int i = 0; i < static_cast<int>(items.size()); ++i) draw_item(s, i, console::black);
    // Must follow the loop, which paints every line black, the selected one included.
    draw_item(s, selected, console::blue);
}

}  // namespace

void run_menu(console::screen& s, console::key_source& keys, const format::briefing_image& image) {
    console::hide_cursor(s);
    const int count = static_cast<int>(items.size());
    int selected = 0;
    for (;;) {
        draw_menu(s, selected);
        for (bool chosen = false; !chosen;) {
            const int before = selected;
            switch (console::get_key(s, keys)) {
                // Right goes up and Left goes down in this menu.
                case console::key_up:
                // Adding count keeps the remainder from going negative: from 0, (0 + 5 - 1) % 5
                // gives 4, the last line.
                case console::key_right: selected = (selected + count - 1) % count; break;
                case console::key_down:
                case console::key_left: selected = (selected + 1) % count; break;
                case console::key_enter: chosen = true; break;
                default: break;
            }
            // Only the two lines that changed are redrawn; other keys leave the screen alone.
            if (selected != before) {
                draw_item(s, before, console::black);
                draw_item(s, selected, console::blue);
            }
        }
        console::clear_window(s);
        switch (items[static_cast<std::size_t>(selected)].what) {
            case choice::objects: show_objects(s, keys, image); break;
            case choice::map_info: show_map(s, keys, image); break;
            case choice::text_info: show_texts(s, keys, image); break;
            case choice::quit:
                console::set_window(s, 1, 1, console::columns, 23);
                console::show_cursor(s);
                console::clear_window(s);
                throw program_end{1, ""};
            case choice::another: return;
        }
        console::clear_window(s);
    }
}

}  // namespace viewer

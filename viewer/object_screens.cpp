/*
 * Lists a briefing's objects with a highlight that the arrow keys move, and opens a detail screen
 * on Enter. A single index, `selected`, drives the display: page, column and row are worked out
 * from it by division and remainder. A move within a page repaints two entries, while a change of
 * page or a return from the detail screen clears the window and draws the list again. The index is
 * local to show_objects, so a new visit starts at entry 0.
 */
#include "viewer/object_screens.h"

#include <algorithm>

namespace viewer {
namespace {

// The list shows two columns of 20 entries, one page of 40 at a time.
constexpr int column_height = 20;
constexpr int page_size = 2 * column_height;
constexpr int second_column = 43;
constexpr int first_entry_row = 2;

void draw_entry(console::screen& s, const format::briefing_image& image, int i,
                std::uint8_t background) {
    // Entry 65 is number 25 on its page (65 % 40), not below 20, so it goes in the second column,
    // on row 65 % 20 + 2 = 7.
    const int column = i % page_size < column_height ? 1 : second_column;
    console::set_background(s, background);
    console::go_to(s, column, i % column_height + first_entry_row);
    // The temporary strings live until the end of this statement, so the pointers taken from them
    // hold during the call.
    console::print(s, "%2d) %-16s %-16s", i, format::name_text(image, i).c_str(),
                   std::string(format::type_label(format::type_code(image, i))).c_str());
    console::set_background(s, console::black);
}

// The heading and the page of entries that holds entry `selected`.
void draw_list(console::screen& s, const format::briefing_image& image, int count, int selected) {
    console::go_to(s, 1, 1);
    console::print(s, " #  Name             Type                  #  Name            Type");
    if (count == 0) return;
    // Integer division drops the remainder: for entry 65, 65 / 40 * 40 gives 40. The loop stops at
    // count when the last page is not full.
    const int first = selected / page_size * page_size;
    for (int i = first; i < std::min(count, first + page_size); ++i)
        draw_entry(s, image, i, console::black);
    draw_entry(s, image, selected, console::blue);
}

// Coordinates are numbered straight through: 0 to 2 are X, Y and Z of the first set, 3 to 5 those
// of the second. The list is gone when this returns, so the caller has to draw it again.
void show_detail(console::screen& s, console::key_source& keys,
                 const format::briefing_image& image, int i) {
    console::clear_window(s);
    const auto coord = [&](int c) { return static_cast<int>(format::coordinate(image, i, c)); };
    console::go_to(s, 1, 1);
    console::print(s, "Name: %s", format::name_text(image, i).c_str());
    console::go_to(s, 1, 2);
    console::print(s, "Coordinates (0): X:%05d Y:%05d Z:%05d", coord(0), coord(1), coord(2));
    console::go_to(s, 1, 3);
    if (format::coordinate_sets(image) <= 1)
        console::print(s, "(No additional coordinates)");
    else
        console::print(s, "Coordinates (1): X:%05d Y:%05d Z:%05d", coord(3), coord(4), coord(5));
    console::go_to(s, 1, 4);
    console::print(s, "Object type: %s",
                   std::string(format::type_label(format::type_code(image, i))).c_str());
    console::go_to(s, 1, 5);
    console::print(s, "Reaction type: %s",
                   std::string(format::reaction_label(format::reaction_code(image, i))).c_str());
    console::go_to(s, 1, 6);
    console::print(s, "# objects appearing in group: %d", format::appearing(image, i));
    console::go_to(s, 1, 7);
    console::print(s, "Cargo: %s", format::cargo_text(image, i).c_str());
    console::go_to(s, 1, 8);
    console::print(s, "Object formation: %d", format::formation(image, i));
    console::go_to(s, 1, 10);
    console::print(s, "Hit a key...");
    console::wait_key(s, keys);
}

}  // namespace

void show_objects(console::screen& s, console::key_source& keys, const format::briefing_image& image) {
    // A negative count lists nothing, like an empty briefing.
    const int count = std::max<int>(format::object_count(image), 0);
    int selected = 0;
    draw_list(s, image, count, selected);
    for (;;) {
        const console::key_code key = console::get_key(s, keys);
        if (key == console::key_escape) return;
        // Must come before the moves, where % count would divide by zero, and after the Escape
        // test, or an empty list could not be left.
        if (count == 0) continue;  // no entry to move over or open
        const int before = selected;
        switch (key) {
            case console::key_enter:
                show_detail(s, keys, image, selected);
                console::clear_window(s);
                draw_list(s, image, count, selected);
                continue;
            case console::key_up:
            // Wraps from the first entry to the last: with 65 entries, (0 + 65 - 1) % 65 gives 64,
            // which is on the other page and so redraws the list.
            case console::key_left: selected = (selected + count - 1) % count; break;
            case console::key_down:
            case console::key_right: selected = (selected + 1) % count; break;
            default: continue;
        }
        // Going down from 39 to 40 changes the page number from 0 to 1. With a single entry the
        // selection stays put and neither branch runs.
        if (selected / page_size != before / page_size) {
            console::clear_window(s);
            draw_list(s, image, count, selected);
        } else if (selected != before) {
            draw_entry(s, image, before, console::black);
            draw_entry(s, image, selected, console::blue);
        }
    }
}

}  // namespace viewer

#include "viewer/map_screens.h"

#include <array>
#include <cstdio>
#include <string>

#include "viewer/program_end.h"

namespace viewer {
namespace {

using format::offset;

// A page screen's lines run from row 1 to 21; when the next line would be a multiple of 22
// the screen is full.
constexpr int screen_lines = 22;
constexpr int enter_a_key_row = 21;

void show_settings(console::screen& s, console::key_source& keys,
                   const format::briefing_image& image) {
    const auto t = [&](format::triple which) { return format::header_triple(image, which); };
    const auto top = t(format::triple::map_top), bot = t(format::triple::map_bot),
               set = t(format::triple::map_set), full_top = t(format::triple::full_top),
               full_bot = t(format::triple::full_bot);
    console::print(s, "Map Text:\n\r  Header:\n\r    X: %d  Y: %d  Bot: %d\n\r", top[0], top[1],
                   top[2]);
    console::print(s, "  Bottom Text:\n\r    X: %d  Y: %d  Bot: %d\n\r\n\r", bot[0], bot[1],
                   bot[2]);
    console::print(s, "Map Settings: X: %d  Y: %d  Bot: %d\n\r\n\r", set[0], set[1], set[2]);
    console::print(s, "Full Text:\n\r  Header:\n\r    X: %d  Y: %d  Bot: %d\n\r", full_top[0],
                   full_top[1], full_top[2]);
    console::print(s, "  Bottom Text:\n\r    X: %d  Y: %d  Bot: %d\n\r\n\r", full_bot[0],
                   full_bot[1], full_bot[2]);
    console::print(s, "\n\rPages of briefing: %d\n\r", format::page_count(image));
    console::print(s, "Clock period: %d\n\r", format::clock_period(image));
    console::print(s, "Map style: %s\n\r",
                   std::string(format::map_style_label(format::map_style(image))).c_str());
    console::print(s, "\n\rHit a key for map commands...\n\r");
    console::wait_key(s, keys);
}

// Lists page `number` of `pages` from its length word at `at`; returns where the next page's
// length word stands.
offset show_page(console::screen& s, console::key_source& keys,
                 const format::briefing_image& image, offset at, int number, int pages) {
    console::clear_window(s);
    int line = 1;
    console::go_to(s, 1, line++);
    console::print(s, "Length of map commands and data (words): %d", format::word_at(image, at));
    console::go_to(s, 1, line++);
    console::print(s, "Display coords: %d", format::word_at(image, at + format::view_after_length));
    console::go_to(s, 1, line++);
    console::print(s, "(Page %d of %d)", number, pages);
    // Only op 41 ends the list; past the end of the image every word reads 0, which is no
    // command, so the walk always stops.
    for (at += format::commands_after_length;;) {
        if (line % screen_lines == 0) {
            console::wait_key(s, keys);
            console::clear_window(s);
            line = 1;
        }
        console::go_to(s, 1, line++);
        console::print(s, "%4d : ", format::word_at(image, at));
        const format::word op = format::word_at(image, at + format::command_op);
        const format::command_entry* command = format::command_by_op(op);
        if (command == nullptr) {
            char message[64];
            std::snprintf(message, sizeof message, "Unknown command %d encountered", op);
            console::print(s, "%s", message);
            throw program_end{1, message};
        }
        at += format::command_head_size;
        if (command->op == format::end_op) {
            console::print(s, "%s", command->line.data());
            return at + format::later_page_opening_size;  // over the word 1 that opens the next page
        }
        std::array<int, 3> arguments{};
        for (int k = 0; k < command->arguments; ++k, at += format::word_size)
            arguments[static_cast<std::size_t>(k)] = format::word_at(image, at);
        // Each line is a constant format of the command table taking up to three numbers.
        console::print(s, command->line.data(), arguments[0], arguments[1], arguments[2]);
    }
}

}  // namespace

void show_map(console::screen& s, console::key_source& keys, const format::briefing_image& image) {
    show_settings(s, keys, image);
    const int pages = format::page_count(image);  // signed: 32768 and above show no page
    offset at = format::first_page_offset(image);
    for (int number = 1; number <= pages; ++number) {
        at = show_page(s, keys, image, at, number, pages);
        console::go_to(s, 1, enter_a_key_row);
        console::print(s, "Enter a key.");
        console::wait_key(s, keys);
    }
}

}  // namespace viewer

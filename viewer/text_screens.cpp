/*
 * Shows the map tags as a numbered list, then the text messages one to a screen, waiting for a key
 * after each. Tags and messages are references into the image, and their characters are fetched
 * and written byte by byte. Each part clears the window when it is done, so the next one starts on
 * an empty window.
 */
#include "viewer/text_screens.h"

#include <string_view>

namespace viewer {
namespace {

constexpr int first_tag_row = 4;
constexpr int tags_per_screen = 18;  // rows 4 to 21 below the three heading lines
constexpr int text_row_length = 80;

// A view of length one passes the byte on as it is: a % is not taken for a format, and no
// terminator is needed.
void put_char(console::screen& s, std::uint8_t ch) {
    const char c = static_cast<char>(ch);
    console::write(s, std::string_view(&c, 1));
}

void draw_tag_heading(console::screen& s) {
    console::go_to(s, 1, 1);
    console::print(s, "Map messages tags: \n");
    console::go_to(s, 1, 2);
    console::print(s, "ID#  Text");
    console::go_to(s, 1, 3);
    console::print(s, "---------");
}

void show_tags(console::screen& s, console::key_source& keys, const format::briefing_image& image) {
    draw_tag_heading(s);
    const auto tags = format::tags(image);
    for (int k = 0; k < static_cast<int>(tags.size()); ++k) {
        if (k > 0 && k % tags_per_screen == 0) {  // the window is full: the rest on a new screen
            console::wait_key(s, keys);
            console::clear_window(s);
            draw_tag_heading(s);
        }
        // Tag 20 lands on row 4 + 20 % 18 = 6 of the second screen.
        console::go_to(s, 1, first_tag_row + k % tags_per_screen);
        console::print(s, "%2d : ", k);
        const auto& tag = tags[static_cast<std::size_t>(k)];
        for (int j = 0; j < tag.length; ++j) put_char(s, format::byte_at(image, tag.chars + j));
    }
    // Also reached when there are no tags, so the bare heading waits for a key as well.
    console::wait_key(s, keys);
    console::clear_window(s);
}

void show_text(console::screen& s, const format::briefing_image& image,
               const format::entry_ref& text, int id, int count) {
    console::print(s, "Text messages:\n\r");
    console::print(s, "ID# %2d of %2d\n\r", id, count);
    console::print(s, "------------\n\r");
    console::go_to(s, 1, 3);
    // The highlight bytes follow the characters, one for each: in a text of length 10, character 3
    // has its highlight at chars + 13.
    for (int j = 0; j < text.length; ++j) {
        // True at 0 as well, which moves the first character off the dashes on row 3.
        if (j % text_row_length == 0) console::print(s, "\n\r");
        // Only a highlight byte of exactly 1 marks the character.
        const bool lit = format::byte_at(image, text.chars + text.length + j) == 1;
        console::set_text_colour(s, lit ? console::green : console::light_grey);
        put_char(s, format::byte_at(image, text.chars + j));
    }
    // A text may end on a lit character, and the green would carry over to what is printed next.
    console::set_text_colour(s, console::light_grey);
}

}  // namespace

void show_texts(console::screen& s, console::key_source& keys, const format::briefing_image& image) {
    show_tags(s, keys, image);
    const auto texts = format::texts(image);
    const int count = static_cast<int>(texts.size());
    // Messages count from 1 on screen, unlike the tags, hence the id - 1 below.
    for (int id = 1; id <= count; ++id) {
        show_text(s, image, texts[static_cast<std::size_t>(id - 1)], id, count);
        console::wait_key(s, keys);
        console::clear_window(s);
    }
}

}  // namespace viewer

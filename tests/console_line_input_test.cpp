/*
 * Runs the console's read_line on scripted keys and compares the string it returns with what it
 * leaves on the screen. A script stands in for the keyboard and counts the keys taken, so a test
 * can tell whether reading stopped at Enter. The table of cases covers editing, ignored keys and
 * the length limit, each on a fresh screen; a separate test looks at the colours of the echo.
 * Cursor positions are relative to the window, while cells are looked up by screen position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_input.h"

namespace {

using namespace console;

// Hands out a script of key codes; running past its end is a fault of the code under test.
struct script : key_source {
    std::vector<key_code> keys;
    // Index of the next key to hand out, and so the number of keys taken so far; the tests compare
    // it with the script's length.
    std::size_t next = 0;
    explicit script(std::vector<key_code> k) : keys(std::move(k)) {}
    bool key_waiting(const screen&) override { return next < keys.size(); }
    key_code read_key(const screen&) override {
        // Throwing ends the test at once, where a reader that missed its Enter would otherwise
        // index past the vector.
        if (next == keys.size()) throw std::runtime_error("read past the script");
        return keys[next++];
    }
};

// Meant for ASCII: where char is signed, a byte from 128 up would be sign-extended, so the
// high-byte case lists its codes as numbers.
std::vector<key_code> typed(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<key_code> operator+(std::vector<key_code> a, const std::vector<key_code>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The low byte is the character and the high byte does not reach the line: 0x011B is stored as
// \x1b, while 0x3B00, with a low byte of zero, adds nothing.
const std::vector<key_code> enter = {0x1C0D};
const std::vector<key_code> backspace = {0x0E08};
const std::vector<key_code> left = {key_left};

// The text of the prompt row, trailing blanks off.
std::string row_text(const screen& s, int row) {
    std::string text;
    for (int column = 1; column <= columns; ++column) text.push_back(char(s.at(column, row).ch));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct line_case {
    const char* name;
    std::vector<key_code> keys;
    std::string line;  // what read_line returns
    std::string echo;  // the prompt row afterwards
    int x;             // where the cursor stands
};

// The cursor ends one past the echo, so 7 characters leave it at 8. The limit is 77: of 80 typed,
// 77 stay. After a backspace there, y takes the freed place and z is dropped.
const std::vector<line_case> line_cases = {
    {"typing_and_enter", typed("mission") + enter, "mission", "mission", 8},
    {"backspace_removes_the_last_character", typed("misx") + backspace + typed("s") + enter,
     "miss", "miss", 5},
    {"left_arrow_removes_as_backspace_does", typed("ab") + left + left + typed("c") + enter, "c",
     "c", 2},
    {"backspace_with_nothing_typed_does_nothing", backspace + left + typed("a") + enter, "a", "a",
     2},
    {"keys_without_a_character_are_ignored",
     std::vector<key_code>{key_up, key_down, key_right, 0x3B00, 0x5300, 0} + typed("x") + enter,
     "x", "x", 2},
    {"escape_and_tab_are_stored_and_shown_as_glyphs",
     std::vector<key_code>{0x011B, 0x0F09} + typed("a") + enter, "\x1b\ta", "\x1b\ta", 4},
    {"a_typed_bell_is_stored_and_echoed_as_its_glyph",
     typed("a\ab") + backspace + backspace + enter, "a", "a", 2},
    {"characters_past_the_limit_are_dropped", typed(std::string(80, 'n')) + enter,
     std::string(77, 'n'), std::string(77, 'n'), 78},
    {"room_freed_at_the_limit_can_be_used_again",
     typed(std::string(77, 'n')) + backspace + typed("yz") + enter, std::string(76, 'n') + "y",
     std::string(76, 'n') + "y", 78},
    {"high_bytes_are_stored_raw", std::vector<key_code>{0x82, 0xE1} + enter, "\x82\xe1",
     "\x82\xe1", 3},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

class line_input : public testing::TestWithParam<line_case> {};

TEST_P(line_input, returns_the_line_and_echoes_it) {
    const auto& c = GetParam();
    screen s;
    set_window(s, 1, 2, columns, 22);
    // Row 3 of a window whose top is screen row 2 is screen row 4, which is why the echo is read
    // from row 4 while s.y stays 3.
    go_to(s, 1, 3);
    script keys(c.keys);
    EXPECT_EQ(read_line(s, keys, 77), c.line);
    EXPECT_EQ(keys.next, c.keys.size()) << "Enter must end the line";
    EXPECT_EQ(row_text(s, 4), c.echo);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, 3) << "Enter is not echoed";
    // Holds for the case that types a bell too: its echo draws a glyph and must not ring.
    EXPECT_EQ(s.bells, 0);
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(line, line_input, testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(line_input, echo_uses_the_current_colours_and_erases_with_blanks) {
    screen s;
    set_text_colour(s, green);
    set_background(s, blue);
    script keys(typed("ab") + backspace + enter);
    EXPECT_EQ(read_line(s, keys, 10), "a");
    EXPECT_EQ(s.at(1, 1), (cell{'a', green, blue}));
    // The erased b leaves a blank in the current colours, not a cell reset to the screen's
    // defaults.
    EXPECT_EQ(s.at(2, 1), (cell{' ', green, blue}));
}

}  // namespace

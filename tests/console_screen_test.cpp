/*
 * Runs short sequences of calls on a fresh screen and compares chosen cells and the final cursor
 * with values worked out by hand. One table feeds a parameterized test; separate tests cover
 * bells, full-screen scrolling and other screen sizes. Cells are looked up in screen coordinates,
 * while go_to and the cursor count from the current window's top left, both starting at 1. The key
 * tests read from a scripted source in place of a keyboard.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"

namespace {

using namespace console;

// Cells listed without colours are expected in light grey on black, so a case also notices a
// coloured fill that spills outside its window.
struct expected_cell {
    int column, row;  // screen coordinates
    std::uint8_t ch, fg = light_grey, bg = black;
};

struct output_case {
    const char* name;
    std::function<void(screen&)> run;
    std::vector<expected_cell> cells;
    int x, y;  // the cursor afterwards, relative to the window
};

// The viewer's working window is rows 2 to 22 of the full width.
void working_window(screen& s) { set_window(s, 1, 2, columns, 22); }

const std::vector<output_case> output_cases = {
    {"text past the last column continues on the same row",
     [](screen& s) {
         working_window(s);
         go_to(s, 78, 1);
         // The letters land in columns 78, 79 and 80, then d in column 1 of the same row, leaving
         // x at 2 and y still at 1.
         write(s, "abcd");
     },
     {{78, 2, 'a'}, {79, 2, 'b'}, {80, 2, 'c'}, {1, 2, 'd'}, {1, 3, ' '}},
     2, 1},
    {"a line feed keeps the column",
     [](screen& s) {
         working_window(s);
         go_to(s, 5, 3);
         write(s, "a\nb");
     },
     {{5, 4, 'a'}, {6, 5, 'b'}, {5, 5, ' '}},
     7, 4},
    {"a carriage return goes to the window's first column",
     [](screen& s) {
         set_window(s, 11, 5, 20, 10);
         write(s, "abc\rX");
     },
     {{11, 5, 'X'}, {12, 5, 'b'}, {1, 5, ' '}},
     2, 1},
    {"a line feed on the last row scrolls the window only",
     [](screen& s) {
         set_window(s, 1, 1, columns, rows);
         write(s, "above");
         go_to(s, 1, 5);
         write(s, "below");
         set_window(s, 3, 2, 10, 4);
         // The three words fill the window's three rows and leave x at 6. The next line feed drops
         // "one", moves the others up and blanks row 4 in the blue set just before it. "fo" then
         // starts at screen column 3 + 6 - 1 = 8.
         write(s, "one\n\rtwo\n\rthree");
         set_background(s, blue);
         write(s, "\nfo");
     },
     {{1, 1, 'a'}, {1, 5, 'b'}, {3, 2, 't'}, {4, 2, 'w'}, {3, 3, 't'}, {7, 3, 'e'},
      {3, 4, ' ', light_grey, blue}, {6, 4, ' ', light_grey, blue}, {8, 4, 'f', light_grey, blue},
      {10, 4, ' ', light_grey, blue}, {11, 4, ' '}, {2, 4, ' '}},
     8, 3},
    {"a backspace never passes the first column",
     [](screen& s) {
         working_window(s);
         // The first two backspaces do nothing at column 1; ab moves x to 3 and the last three
         // stop at 1. X replaces a while b stays, since a backspace moves without erasing.
         write(s, "\b\bab\b\b\bX");
     },
     {{1, 2, 'X'}, {2, 2, 'b'}},
     2, 1},
    {"moves outside the window are ignored",
     [](screen& s) {
         set_window(s, 11, 5, 20, 10);
         go_to(s, 3, 2);
         // The window is 10 columns by 6 rows, so column 11 and row 7 are the first values past
         // its edges. If one of these moved the cursor, X would miss screen cell (13, 6).
         for (auto [column, row] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 7}, {-1, -1}})
             go_to(s, column, row);
         write(s, "X");
     },
     {{13, 6, 'X'}},
     4, 2},
    {"clearing the window fills blanks in the current colours and homes the cursor",
     [](screen& s) {
         set_window(s, 1, 1, columns, rows);
         write(s, "ab");
         go_to(s, 1, 4);
         write(s, "cd");
         set_window(s, 2, 2, 5, 3);
         go_to(s, 3, 2);
         set_text_colour(s, green);
         set_background(s, blue);
         clear_window(s);
     },
     {{1, 1, 'a'}, {2, 1, 'b'}, {2, 2, ' ', green, blue}, {5, 3, ' ', green, blue},
      {6, 2, ' '}, {1, 3, ' '}, {2, 4, 'd'}},
     1, 1},
    {"clearing the rest of a row keeps the cursor and what lies before it",
     [](screen& s) {
         set_window(s, 1, 1, columns, rows);
         go_to(s, 1, 23);
         write(s, "File: name that runs on");
         set_window(s, 1, 23, 30, 23);
         go_to(s, 7, 1);
         set_background(s, blue);
         clear_to_end_of_row(s);
     },
     {{6, 23, ' '}, {5, 23, ':'}, {7, 23, ' ', light_grey, blue}, {30, 23, ' ', light_grey, blue},
      {1, 24, ' '}},
     7, 1},
    {"making a window current puts the cursor at its top left",
     [](screen& s) {
         working_window(s);
         go_to(s, 40, 10);
         set_window(s, 5, 5, 9, 9);
         write(s, "X");
     },
     {{5, 5, 'X'}},
     2, 1},
    {"a window that does not fit the screen is refused",
     [](screen& s) {
         set_window(s, 5, 5, 9, 9);
         go_to(s, 2, 2);
         // These are a left edge of 0, right and bottom edges one past 80 by 25, and edges in
         // reversed order. Window and cursor both survive a refusal, so X lands at 5 + 2 - 1 = 6
         // in each direction.
         for (auto [l, t, r, b] : {std::array{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
                                   {10, 1, 9, 25}, {1, 10, 80, 9}})
             set_window(s, l, t, r, b);
         write(s, "X");
     },
     {{6, 6, 'X'}},
     3, 2},
    {"control and high bytes are stored as cells, a bell only rings",
     [](screen& s) {
         working_window(s);
         // The explicit length keeps the leading zero byte, which would otherwise end the string
         // at once. Eight of the nine bytes become cells, so x ends at 9.
         write(s, std::string("\0\x01\x09\x1b\x7f\x80\xff\a!", 9));
     },
     {{1, 2, 0}, {2, 2, 1}, {3, 2, 9}, {4, 2, 27}, {5, 2, 127}, {6, 2, 128}, {7, 2, 255},
      {8, 2, '!'}},
     9, 1},
    {"print formats like printf, at any length",
     [](screen& s) {
         working_window(s);
         print(s, "%05d|%-4s|%c%2d", 42, "ab", 'z', 7);
         go_to(s, 1, 2);
         // 300 dashes make three passes over the 80 columns of one row plus 60 more, so "end"
         // takes columns 61 to 63 and column 64 keeps a dash from an earlier pass.
         print(s, "%s", (std::string(300, '-') + "end").c_str());
     },
     {{1, 2, '0'}, {4, 2, '4'}, {5, 2, '2'}, {6, 2, '|'}, {9, 2, ' '}, {10, 2, ' '},
      {11, 2, '|'}, {12, 2, 'z'}, {13, 2, ' '}, {14, 2, '7'}, {61, 3, 'e'}, {63, 3, 'd'},
      {64, 3, '-'}},
     64, 2},
};

void PrintTo(const output_case& c, std::ostream* os) { *os << c.name; }

class output_rules : public testing::TestWithParam<output_case> {};

TEST_P(output_rules, cells_and_cursor) {
    const auto& c = GetParam();
    screen s;
    c.run(s);
    for (const auto& e : c.cells) {
        const cell& got = s.at(e.column, e.row);
        EXPECT_EQ(got, (cell{e.ch, e.fg, e.bg}))
            << "at column " << e.column << ", row " << e.row << ": byte " << int(got.ch)
            << " colours " << int(got.fg) << "/" << int(got.bg);
    }
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(screen, output_rules, testing::ValuesIn(output_cases),
                         [](const auto& info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so two cases must not differ only in spaces or punctuation.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(screen, bells_are_counted_without_moving_the_cursor) {
    screen s;
    write(s, "a\a\ab\a");
    EXPECT_EQ(s.bells, 3);
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.at(2, 1).ch, 'b');
}

TEST(screen, scrolling_a_full_screen_window_keeps_every_other_row) {
    screen s;
    for (int row = 1; row <= rows; ++row) {
        go_to(s, 1, row);
        print(s, "%c", 'A' + row - 1);
    }
    write(s, "\n");
    // Each row now holds what the row below it held: row 1 shows B, and the last row is blank with
    // the cursor still on it.
    for (int row = 1; row < rows; ++row) EXPECT_EQ(s.at(1, row).ch, 'A' + row);
    EXPECT_EQ(s.at(1, rows).ch, ' ');
    EXPECT_EQ(s.y, rows);
}

TEST(screen, a_larger_screen_has_the_output_rules_at_its_own_edges) {
    screen s({120, 40});
    EXPECT_EQ(s.cells.size(), 120u * 40u);
    EXPECT_EQ((std::pair{s.right, s.bottom}), (std::pair{120, 40}));
    go_to(s, 81, 26);  // beyond the PC's screen, inside this one
    EXPECT_EQ((std::pair{s.x, s.y}), (std::pair{81, 26}));
    go_to(s, 120, 40);
    write(s, "ab");  // past the last column on the same row
    EXPECT_EQ(s.at(120, 40).ch, 'a');
    EXPECT_EQ(s.at(1, 40).ch, 'b');
    write(s, "\n");  // on the last row: everything moves up
    EXPECT_EQ(s.at(120, 39).ch, 'a');
    EXPECT_EQ(s.at(120, 40).ch, ' ');

    set_window(s, 1, 1, 121, 40);  // leaves the screen: refused
    EXPECT_EQ(s.right, 120);
    set_window(s, 100, 30, 120, 40);
    EXPECT_EQ((std::pair{s.left, s.bottom}), (std::pair{100, 40}));
}

TEST(screen, sizes) {
    EXPECT_EQ(screen().size(), (screen_size{80, 25}));
    EXPECT_EQ(screen({0, -3}).size(), (screen_size{1, 1}));  // never without a cell
    screen s({1, 1});
    // x fills the only cell, y wraps round onto it, and the line feed scrolls it away.
    write(s, "xy\n");
    EXPECT_EQ(s.at(1, 1).ch, ' ');
}

// A key source that hands out a script of key codes.
struct script : key_source {
    std::vector<key_code> keys;
    std::size_t next = 0;
    bool key_waiting(const screen&) override { return next < keys.size(); }
    // at() throws once the script is used up, so one read too many fails the test.
    key_code read_key(const screen&) override { return keys.at(next++); }
};

TEST(keys, get_key_gives_the_character_or_else_the_whole_code) {
    screen s;
    script keys;
    // A nonzero low byte is the character: 0x1C0D gives 0x0D = 13 and 0x0E08 gives 8. A zero low
    // byte, as in 0x4800, gives the whole code.
    keys.keys = {0x1C0D, 0x011B, 'a', 0x4800, 0x3B00, 0x0E08};
    for (key_code want : {key_code{13}, key_code{27}, key_code{'a'}, key_up, key_code{0x3B00},
                          key_backspace})
        EXPECT_EQ(get_key(s, keys), want);
}

TEST(keys, wait_key_consumes_one_whole_key_press) {
    screen s;
    script keys;
    keys.keys = {0x5000, 'x'};
    wait_key(s, keys);
    EXPECT_EQ(get_key(s, keys), 'x');
    EXPECT_FALSE(keys.key_waiting(s));
}

}  // namespace

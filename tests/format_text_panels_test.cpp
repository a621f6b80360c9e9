// The text panels of a page: which settings place them, the lines a text breaks into, and
// which pages are map pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/text_panels.h"

namespace {

using format::command;
using format::page_kind;
using format::text_slot;

TEST(text_panels, lines_break_at_spaces_and_cut_long_words) {
    struct wrap_case {
        std::string text;
        int columns;
        std::vector<std::string> lines;
    };
    const std::vector<wrap_case> cases{
        {"a b c", 3, {"a b", "c"}},
        {"ab  cd", 4, {"ab", "cd"}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"a bcdefg", 4, {"a", "bcde", "fg"}},
        {"one\ntwo", 40, {"one", "two"}},
        {"one\n\ntwo", 40, {"one", "", "two"}},
        {"exact fit", 9, {"exact fit"}},
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& l : format::lines_in({0, 0, c.columns, 0}, c.text)) got.push_back(c.text.substr(l.begin, l.length));
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(text_panels, placed_by_the_settings_of_the_page_kind) {
    format::mission m;
    m.settings[0] = {8, 12, 104};   // map_top
    m.settings[1] = {8, 150, 120};  // map_bot
    m.settings[3] = {16, 12, 104};  // full_top
    m.settings[4] = {16, 160, 120};
    const auto header = format::panel_of(m, page_kind::map, text_slot::header);
    EXPECT_EQ(header.x, 8);
    EXPECT_EQ(header.y, 12);
    EXPECT_EQ(header.columns, 76);
    EXPECT_EQ(header.lines, (150 - 12) / 8);  // down to the main text
    const auto main = format::panel_of(m, page_kind::map, text_slot::main);
    EXPECT_EQ(main.y, 150);
    EXPECT_EQ(main.lines, 6);
    const auto body = format::panel_of(m, page_kind::text, text_slot::main);
    EXPECT_EQ(body.columns, 72);
    EXPECT_EQ(body.lines, 5);

    // A main text above the header leaves the header the screen down to its foot; a panel
    // placed off the screen holds one column and no lines.
    m.settings[0] = {8, 100, 0};
    m.settings[1] = {8, 50, 0};
    EXPECT_EQ(format::panel_of(m, page_kind::map, text_slot::header).lines, 12);
    m.settings[1] = {400, 300, 0};
    const auto off = format::panel_of(m, page_kind::map, text_slot::main);
    EXPECT_EQ(off.columns, 1);
    EXPECT_EQ(off.lines, 0);
}

TEST(text_panels, the_slots_of_header_and_main) {
    EXPECT_EQ(format::slot_shown_by(11), text_slot::header);
    EXPECT_EQ(format::slot_shown_by(12), text_slot::main);
    for (const format::word op : {10, 15, 22, 41, 99}) EXPECT_FALSE(format::slot_shown_by(op)) << op;
}

TEST(text_panels, a_map_command_before_the_end_makes_a_map_page) {
    const auto at = [](format::word op) { return command{0, op, {}}; };
    struct kind_case {
        std::vector<command> commands;
        page_kind kind;
    };
    const std::vector<kind_case> cases{
        {{}, page_kind::text},
        {{at(10), at(11), at(12), at(21), at(26), at(41)}, page_kind::text},
        {{at(11), at(15), at(41)}, page_kind::map},
        {{at(16)}, page_kind::map},
        {{at(25), at(41)}, page_kind::map},
        {{at(31), at(41)}, page_kind::map},
        {{at(11), at(41), at(22)}, page_kind::text},  // after the end: never read
        {{at(11), at(99), at(22)}, page_kind::text},  // the page stops at an unknown op
    };
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(format::kind_of({0, cases[k].commands}), cases[k].kind) << "case " << k;
}

}  // namespace

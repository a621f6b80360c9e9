// The studio's edit history: an edit made after undoing drops what was undone, and the oldest
// edits go once the history holds more than its limit, the newest always kept; each edit, kept
// as its smallest change, gives back exactly the bytes before and after it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "studio/history.h"

namespace {

struct sources {
    std::string before, after;
};

struct history_case {
    const char* name;
    std::vector<sources> made;  // recorded in turn
    std::size_t undone;         // then undone, before `last` is recorded
    sources last;
    std::size_t limit;
    std::vector<std::string> kept;  // the steps' inserted bytes, oldest first
};

const history_case history_cases[] = {
    {"an_edit_goes_after_those_that_stand", {{"a", "b"}, {"b", "c"}}, 0, {"c", "d"}, 100, {"b", "c", "d"}},
    {"an_edit_after_undoing_drops_what_was_undone", {{"a", "b"}, {"b", "c"}, {"c", "d"}}, 2, {"b", "x"}, 100, {"b", "x"}},
    {"past_the_limit_the_oldest_go", {{"aa", "bb"}, {"bb", "cc"}}, 0, {"cc", "dd"}, 10, {"cc", "dd"}},
    {"the_newest_stays_even_past_the_limit", {{"a", "b"}}, 0, {"long before", "long after"}, 4, {"after"}},
};

void PrintTo(const history_case& c, std::ostream* out) { *out << c.name; }

class studio_history : public testing::TestWithParam<history_case> {};

TEST_P(studio_history, keeps_what_the_case_says) {
    const history_case& c = GetParam();
    studio::edit_history h;
    for (const auto& [before, after] : c.made) studio::record(h, studio::step_between(before, after), c.limit);
    h.made -= c.undone;
    studio::record(h, studio::step_between(c.last.before, c.last.after), c.limit);
    std::vector<std::string> kept;
    for (const auto& step : h.steps) kept.push_back(step.inserted);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(h.made, h.steps.size());  // the edit just made stands, and all before it
}

INSTANTIATE_TEST_SUITE_P(cases, studio_history, testing::ValuesIn(history_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct step_case {
    const char* name;
    sources edit;
    std::size_t offset;
    std::string removed, inserted;  // the smallest change
};

using namespace std::string_literals;

const step_case step_cases[] = {
    {"a_number_changed_in_the_middle", {"time=100\nx\n", "time=120\nx\n"}, 6, "0", "2"},
    {"a_line_inserted_at_the_start", {"b\n", "a\nb\n"}, 0, "", "a\n"},
    {"a_line_removed_at_the_end", {"a\nb\n", "a\n"}, 2, "b\n", ""},
    {"a_repeated_byte_added_once", {"aaa", "aaaa"}, 3, "", "a"},
    {"repeated_lines_removed_once", {"x\nx\nx\n", "x\n"}, 2, "x\nx\n", ""},
    {"nothing_changed", {"same", "same"}, 4, "", ""},
    {"from_nothing", {"", "all\r\n"}, 0, "", "all\r\n"},
    {"to_nothing", {"all\r\n", ""}, 0, "all\r\n", ""},
    {"bytes_that_are_not_text", {"a\0\xff\r\nz"s, "a\0\xfe\r\nz"s}, 2, "\xff", "\xfe"},
};

void PrintTo(const step_case& c, std::ostream* out) { *out << c.name; }

class studio_history_step : public testing::TestWithParam<step_case> {};

TEST_P(studio_history_step, is_the_smallest_change_and_gives_back_both_sides) {
    const step_case& c = GetParam();
    const studio::edit_step step = studio::step_between(c.edit.before, c.edit.after);
    EXPECT_EQ(step.offset, c.offset);
    EXPECT_EQ(step.removed, c.removed);
    EXPECT_EQ(step.inserted, c.inserted);
    EXPECT_EQ(studio::redone(c.edit.before, step), c.edit.after);
    EXPECT_EQ(studio::undone(c.edit.after, step), c.edit.before);
}

INSTANTIATE_TEST_SUITE_P(cases, studio_history_step, testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

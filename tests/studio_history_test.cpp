// The studio's edit history: an edit made after undoing drops what was undone, and the oldest
// edits go once the history holds more than its limit, the newest always kept.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "studio/history.h"

namespace {

struct history_case {
    const char* name;
    std::vector<studio::edit_step> made;  // recorded in turn
    std::size_t undone;                   // then undone, before `last` is recorded
    studio::edit_step last;
    std::size_t limit;
    std::vector<std::string> kept;  // the steps' `after`, oldest first
};

const history_case history_cases[] = {
    {"an_edit_goes_after_those_that_stand", {{"a", "b"}, {"b", "c"}}, 0, {"c", "d"}, 100, {"b", "c", "d"}},
    {"an_edit_after_undoing_drops_what_was_undone", {{"a", "b"}, {"b", "c"}, {"c", "d"}}, 2, {"b", "x"}, 100, {"b", "x"}},
    {"past_the_limit_the_oldest_go", {{"aa", "bb"}, {"bb", "cc"}}, 0, {"cc", "dd"}, 10, {"cc", "dd"}},
    {"the_newest_stays_even_past_the_limit", {{"a", "b"}}, 0, {"long before", "long after"}, 4, {"long after"}},
};

void PrintTo(const history_case& c, std::ostream* out) { *out << c.name; }

class studio_history : public testing::TestWithParam<history_case> {};

TEST_P(studio_history, keeps_what_the_case_says) {
    const history_case& c = GetParam();
    studio::edit_history h;
    for (const auto& step : c.made) studio::record(h, step, c.limit);
    h.made -= c.undone;
    studio::record(h, c.last, c.limit);
    std::vector<std::string> kept;
    for (const auto& step : h.steps) kept.push_back(step.after);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(h.made, h.steps.size());  // the edit just made stands, and all before it
}

INSTANTIATE_TEST_SUITE_P(cases, studio_history, testing::ValuesIn(history_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

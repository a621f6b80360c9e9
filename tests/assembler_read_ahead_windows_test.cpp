// As many readers as the processors this process may run on, as its affinity mask narrows
// them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <bit>

#include "assembler/read_ahead.h"

namespace assembler {
namespace {

// On one, as `start /affinity 1` starts it, nothing is read ahead.
TEST(AssemblerReadAhead, PlansNoMoreReadersThanProcessorsAllowed) {
    DWORD_PTR all = 0, machine = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &all, &machine));
    EXPECT_EQ(plan_for_this_machine().threads, std::min(8u, static_cast<unsigned>(std::popcount(all))));
    const DWORD_PTR one = all & (~all + 1);  // the lowest processor allowed
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), one));
    const unsigned threads = plan_for_this_machine().threads;
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), all));
    EXPECT_EQ(threads, 1u);
}

}  // namespace
}  // namespace assembler

// As many readers as the processors this process may run on, as its affinity mask narrows
// them (`taskset`).
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>

#include "assembler/read_ahead.h"

namespace assembler {
namespace {

// As many readers as the processors this process may run on: on one, as under `taskset -c 0`,
// nothing is read ahead.
TEST(AssemblerReadAhead, PlansNoMoreReadersThanProcessorsAllowed) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(plan_for_this_machine().threads, std::min(8u, static_cast<unsigned>(CPU_COUNT(&all))));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned threads = plan_for_this_machine().threads;
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(threads, 1u);
}

}  // namespace
}  // namespace assembler

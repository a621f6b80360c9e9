// Work shared out over threads: items come out in order with a bounded number made ahead, a
// failure on any thread comes out where the work was asked for, and a file gives the same
// source and the same losses however its work is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "assembler/assemble.h"
#include "debrief/debrief.h"
#include "debrief/shared_work.h"
#include "tests/debrief_random_source.h"

namespace {

using bytes = std::vector<std::uint8_t>;

struct pool_case {
    const char* label;
    unsigned threads;
    std::size_t ahead;
};
void PrintTo(const pool_case& c, std::ostream* os) { *os << c.label; }

class debrief_shared_work : public testing::TestWithParam<pool_case> {};

TEST_P(debrief_shared_work, hands_items_over_in_order_with_few_made_ahead) {
    const std::size_t ahead = GetParam().ahead;
    constexpr std::size_t count = 500;
    std::atomic<std::size_t> made{0};
    std::size_t next = 0;
    debrief::make_in_order(
        count, GetParam().threads, ahead,
        [&](std::size_t i) {
            ++made;
            return i;
        },
        [&](std::size_t& i) {
            EXPECT_EQ(i, next++);
            // Items after this one may be made, as many as wait for room besides it.
            EXPECT_LE(made.load(), i + 1 + std::max<std::size_t>(ahead, 1));
        });
    EXPECT_EQ(next, count);
}

TEST_P(debrief_shared_work, a_failure_stops_the_work_and_comes_out) {
    const pool_case c = GetParam();
    std::size_t taken = 0;
    EXPECT_THROW(debrief::make_in_order(
                     1000, c.threads, c.ahead,
                     [](std::size_t i) {
                         if (i == 300) throw std::runtime_error("made badly");
                         return i;
                     },
                     [&](std::size_t&) { ++taken; }),
                 std::runtime_error);
    EXPECT_LE(taken, 300u);
    EXPECT_THROW(debrief::make_in_order(
                     1000, c.threads, c.ahead, [](std::size_t i) { return i; },
                     [](std::size_t& i) {
                         if (i == 10) throw std::runtime_error("taken badly");
                     }),
                 std::runtime_error);
}

// A take that runs out of memory has taken nothing: with threads, it is taken again once they
// have gone, and every item still comes once, in order; on the calling thread it comes out.
TEST_P(debrief_shared_work, a_take_out_of_memory_is_taken_again_alone) {
    const pool_case c = GetParam();
    std::size_t next = 0;
    bool ran_out = false;
    const auto run = [&] {
        debrief::make_in_order(
            1000, c.threads, c.ahead, [](std::size_t i) { return i; },
            [&](std::size_t& i) {
                if (i == 10 && !std::exchange(ran_out, true)) throw std::bad_alloc();
                EXPECT_EQ(i, next++);
            });
    };
    if (c.threads == 0) {
        EXPECT_THROW(run(), std::bad_alloc);
        return;
    }
    run();
    EXPECT_TRUE(ran_out);
    EXPECT_EQ(next, 1000u);
}

INSTANTIATE_TEST_SUITE_P(, debrief_shared_work,
                         testing::Values(pool_case{"on_the_calling_thread", 0, 4},
                                         pool_case{"one_thread_one_ahead", 1, 1},
                                         pool_case{"four_threads_one_ahead", 4, 1},
                                         pool_case{"four_threads_none_ahead_taken_as_one", 4, 0},
                                         pool_case{"eight_threads_ten_ahead", 8, 10}),
                         [](const auto& info) { return std::string(info.param.label); });

using debrief_test::assembled;

struct decompiled_lines {
    bool lossy;
    std::vector<std::string> losses;
    std::string source;
    bool operator==(const decompiled_lines&) const = default;
};

decompiled_lines decompiled_with(const bytes& file, debrief::work_sharing sharing) {
    decompiled_lines out{};
    out.lossy = debrief::decompile(
        file, [&](const format::loss& l) { out.losses.push_back(format::describe(l)); },
        [&](std::string_view piece) { out.source += piece; }, {}, sharing);
    return out;
}

// Random missions with many texts, whole and damaged: the texts' closing flips, the texts
// changed to fit and the losses of the file all come out as they do on one thread, with parts
// as small as one text or record each and as large as the whole file.
TEST(debrief_shared_decompile, gives_what_one_thread_gives) {
    std::mt19937 rng(11);
    const std::vector<debrief::work_sharing> ways{{3, 1}, {4, 200}, {8, 1 << 16}};
    int lossy = 0, checked = 0;
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        auto file = assembled(debrief_test::random_source(seed, {6, 4, 8, 40, 40}).source());
        if (!file) continue;
        if (seed % 2 == 1)
            for (int k = 0; k < 4; ++k)
                (*file)[std::uniform_int_distribution<std::size_t>(0, file->size() - 1)(rng)] ^= 0x5A;
        decompiled_lines alone;
        try {
            alone = decompiled_with(*file, {});
        } catch (const format::unreadable_file&) {
            continue;
        }
        ++checked;
        lossy += alone.lossy;
        for (const auto& sharing : ways)
            ASSERT_EQ(decompiled_with(*file, sharing), alone)
                << "seed " << seed << " on " << sharing.threads << " threads in parts of " << sharing.part_bytes;
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(lossy, 50);
}

// Two endings of the tag list close exactly: 32 empty tags read as the fill after none, and a
// 33rd tag holding the mark, whose bytes behind it read as a text no source gives (highlight
// bytes past 1) and then as the texts after the true mark. Those texts, judged in parts on the
// threads, decide for the ending a source gives, as on one thread.
TEST(debrief_shared_decompile, judges_the_texts_after_each_ending_as_one_thread_does) {
    const std::string nul(1, '\0');
    std::string source = ":setup\n:esetup\n:tag_data\n";
    for (int k = 0; k < 32; ++k) source += "tag=\n";
    source += "tag=" + nul + nul + "\x10" + nul + "abcdefghijklmnopqrstuvwxyz01\n:etag_data\n:text_data\n";
    for (int k = 0; k < 1500; ++k) source += "text=text " + std::to_string(k) + "\n\n";
    source += ":etext_data\n";
    const auto file = assembled(source);
    ASSERT_TRUE(file);
    for (const debrief::work_sharing& sharing : {debrief::work_sharing{}, debrief::work_sharing{3, 1}, debrief::work_sharing{8, 1 << 16}}) {
        const decompiled_lines back = decompiled_with(*file, sharing);
        EXPECT_TRUE(back.losses.empty()) << sharing.threads << " threads: " << back.losses.front();
        EXPECT_EQ(assembled(back.source), file) << sharing.threads << " threads";
    }
}

}  // namespace

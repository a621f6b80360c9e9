// The round trip as a property: random missions over everything a source can say are
// assembled, turned back into source and assembled again, byte for byte; and any file, however
// damaged, gives a source the assembler takes, with no loss reported only when it is exact.
#include <gtest/gtest.h>

#include <sstream>

#include "assembler/assemble.h"
#include "debrief/debrief.h"
#include "tests/debrief_random_source.h"

namespace {

using bytes = std::vector<std::uint8_t>;

using debrief_test::assembled;

std::string joined(const std::vector<format::loss>& losses) {
    std::string all;
    for (const auto& l : losses) all += format::describe(l) + "\n";
    return all;
}

TEST(debrief_round_trip, random_missions_come_back_byte_for_byte) {
    int accepted = 0;
    for (std::uint32_t seed = 0; seed < 1500; ++seed) {
        const std::string source = debrief_test::random_source(seed).source();
        const auto file = assembled(source);
        if (!file) continue;
        ++accepted;
        const auto back = debrief::decompile(*file);
        ASSERT_TRUE(back.losses.empty()) << "seed " << seed << "\n" << joined(back.losses);
        const auto again = assembled(back.source);
        ASSERT_TRUE(again) << "seed " << seed << ": the assembler rejects\n" << back.source;
        ASSERT_EQ(*again, *file) << "seed " << seed << "\n" << source << "\n---\n" << back.source;
    }
    EXPECT_GT(accepted, 1200);  // the generator writes sources the assembler takes
}

// Damage of the kinds real files show: a byte changed, the file cut short, bytes added.
bytes damaged(bytes file, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    switch (pick(4)) {
        case 0: file.resize(pick(file.size() + 1)); break;
        case 1: file.insert(file.begin() + static_cast<std::ptrdiff_t>(pick(file.size() + 1)), static_cast<std::uint8_t>(pick(256))); break;
        default:
            for (std::size_t k = 1 + pick(3); k > 0; --k) file[pick(file.size())] = static_cast<std::uint8_t>(pick(256));
    }
    return file;
}

TEST(debrief_round_trip, damaged_files_give_sources_that_assemble_and_report_every_loss) {
    std::mt19937 rng(7);
    int lossless = 0, lossy = 0;
    for (std::uint32_t seed = 0; seed < 1500; ++seed) {
        const auto file = assembled(debrief_test::random_source(seed, {3, 3, 6, 36, 4}).source());
        if (!file) continue;
        const bytes bad = damaged(*file, rng);
        debrief::decompiled back;
        try {
            back = debrief::decompile(bad);
        } catch (const format::unreadable_file&) {
            continue;
        }
        const auto again = assembled(back.source);
        ASSERT_TRUE(again) << "seed " << seed << ": the assembler rejects\n" << back.source;
        if (back.losses.empty()) {
            ++lossless;
            ASSERT_EQ(*again, bad) << "seed " << seed << ": no loss reported, yet the bytes differ";
        } else {
            ++lossy;
            // The closest source is itself a source: its file comes back exactly.
            const auto second = debrief::decompile(*again);
            ASSERT_TRUE(second.losses.empty()) << "seed " << seed << "\n" << joined(second.losses);
            ASSERT_EQ(assembled(second.source), again) << "seed " << seed;
        }
    }
    EXPECT_GT(lossy, 500);
    EXPECT_GT(lossless, 20);  // changed values a source can carry are no loss
}

}  // namespace

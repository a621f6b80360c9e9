// The round trip as a property: random missions over everything a source can say are
// assembled, turned back into source and assembled again, byte for byte; and any file, however
// damaged, gives a source the assembler takes, with no loss reported only when it is exact.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "assembler/assemble.h"
#include "bench/realistic_source.h"
#include "debrief/debrief.h"
#include "format/read_mission.h"
#include "format/source_rules.h"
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

// A source as an editor saves it: the spaces and tabs at the end of every line stripped.
std::string as_an_editor_saves(std::string_view source) {
    std::string out;
    for (std::size_t at = 0; at < source.size();) {
        const std::size_t end = std::min(source.find('\n', at), source.size());
        std::string_view line = source.substr(at, end - at);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        out += line;
        if (end < source.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// A name, cargo or tag is the rest of its line, and a text's last line ends where the text
// does: one of these that ends in a space or tab keeps it at a line's end, whatever the layout.
// A text may end on a caret that sets the highlight the next one starts from; that caret ends a
// piece of exactly 253 characters, so where the text's last line begins is fixed, and a space
// may stand before it. Only a text whose paragraph could reach a piece's length can.
bool a_line_end_is_fixed_on_a_blank(const format::mission& m) {
    const auto blank_at_end = [](std::string_view v) { return !v.empty() && (v.back() == ' ' || v.back() == '\t'); };
    for (const auto& o : m.objects)
        if (blank_at_end(o.name) || blank_at_end(o.cargo)) return true;
    for (const auto& t : m.tags)
        if (blank_at_end(t)) return true;
    const auto may_end_on_a_caret = [](const format::text& t) {
        std::size_t carets = 2;  // one before the first character, one after the last
        for (std::size_t i = 1; i < t.highlight.size(); ++i) carets += t.highlight[i] != t.highlight[i - 1];
        return t.chars.size() + carets >= format::text_piece;
    };
    for (const auto& t : m.texts)
        if (blank_at_end(t.chars) || may_end_on_a_caret(t)) return true;
    return false;
}

// debrief's source, saved by an editor that strips line ends, assembles to the same bytes.
void survives_an_editor(const bytes& file, const std::string& what) {
    const auto back = debrief::decompile(file);
    ASSERT_TRUE(back.losses.empty()) << what << "\n" << joined(back.losses);
    ASSERT_EQ(assembled(as_an_editor_saves(back.source)), file) << what << "\n" << back.source;
}

TEST(debrief_round_trip, sources_survive_an_editor_that_strips_line_ends) {
    std::ifstream example_file(EXAMPLE_SOURCE, std::ios::binary);
    const std::string example{std::istreambuf_iterator<char>(example_file), {}};
    ASSERT_FALSE(example.empty());
    survives_an_editor(assembled(example).value(), "the example");
    for (const std::size_t size : {20'000u, 300'000u})
        survives_an_editor(assembled(bench::realistic_source(size)).value(), "a realistic source of " + std::to_string(size));
    int tried = 0;
    for (std::uint32_t seed = 0; seed < 1500; ++seed) {
        const auto file = assembled(debrief_test::random_source(seed).source());
        if (!file || a_line_end_is_fixed_on_a_blank(format::read_mission(*file).content)) continue;
        ++tried;
        survives_an_editor(*file, "seed " + std::to_string(seed));
    }
    EXPECT_GT(tried, 300);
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

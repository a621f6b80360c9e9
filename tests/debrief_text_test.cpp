// Carets and line breaks for the caret pass: each paragraph is read back by the assembler's
// own text section, so the test holds the layout to what the assembler really does.
#include <gtest/gtest.h>

#include <sstream>

#include "assembler/assemble.h"
#include "format/briefing_image.h"
#include "debrief/text_layout.h"

namespace {

using format::text;

// Highlight written as a string of '0' and '1'.
text make(std::string chars, std::string_view highlight) {
    std::string bytes;
    for (const char h : highlight) bytes.push_back(static_cast<char>(h - '0'));
    return {std::move(chars), bytes};
}

// What the assembler makes of a paragraph, the text section's state starting at `state`
// (a first text of one highlighted character sets it on), read from the file it writes.
text read_back(const std::string& paragraph, bool state) {
    std::string source = ":page_data\n:page\n:epage\n:epage_data\n:text_data\n";  // a page to walk
    if (state) source += "text=^x\n\n";
    source += "text=" + paragraph + ":etext_data\n";
    std::ostringstream messages;
    const format::briefing_image image{assembler::assemble(source, messages)};
    EXPECT_EQ(messages.str(), "");
    format::offset at = format::texts_offset(image) + (state ? 4 : 0);
    const int length = format::word_at(image, at);
    return {image.reader().run(at + 2, length), image.reader().run(at + 2 + length, length)};
}

struct layout_case {
    const char* name;
    std::string chars;
    const char* highlight;
    bool state;
    std::string paragraph;
};
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }


class debrief_paragraphs : public testing::TestWithParam<layout_case> {};

TEST_P(debrief_paragraphs, are_exactly_these_and_read_back_to_the_text) {
    const auto& c = GetParam();
    const text t = make(c.chars, c.highlight);
    const auto paragraph = debrief::paragraph_for(t, c.state);
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(*paragraph, c.paragraph);
    const text back = read_back(*paragraph, c.state);
    EXPECT_EQ(back.chars, t.chars);
    EXPECT_EQ(back.highlight, t.highlight);
}

INSTANTIATE_TEST_SUITE_P(
    cases, debrief_paragraphs,
    testing::Values(
        layout_case{"highlighted_word", "Attack the convoy now", "000000000001111110000", false,
                    "Attack the ^convoy^ now\n\n"},
        layout_case{"state_carried_in", "go now", "111000", true, "go ^now\n\n"},
        layout_case{"literal_caret_flips_once", "a^b", "011", false, "a^^b\n\n"},
        layout_case{"newline_character_ends_its_line", "ab\ncd", "00100", false, "ab^\n^cd\n\n"},
        layout_case{"text_ending_with_a_newline_character", "ab\n", "001", false, "ab^\n\n"},
        layout_case{"two_newline_characters", "a\n\nb", "0101", false, "a^\n^\n^b\n\n"},
        layout_case{"spaces_only_with_a_highlight", "   ", "100", false, "^ ^  \n\n"},
        layout_case{"leading_spaces_kept", "  x", "000", false, "  x\n\n"},
        layout_case{"empty", "", "", false, "\n"},
        layout_case{"bytes_a_line_carries", std::string("\0\x01\xff\x7f z", 6), "000000", false,
                    std::string("\0\x01\xff\x7f z\n\n", 8)}),
    [](const auto& info) { return std::string(info.param.name); });

// The joining space begins the next line: an editor that strips spaces and tabs at line ends
// on save leaves the words apart.
TEST(debrief_paragraphs, wrap_at_spaces_near_seventy_columns) {
    std::string words = "word0";
    for (int k = 1; k < 40; ++k) words += (k % 7 == 0 ? "\t" : "") + std::string(k % 5 == 0 ? "  " : " ") + "word" + std::to_string(k);
    const text t = make(words, std::string(words.size(), '0'));
    const auto paragraph = debrief::paragraph_for(t, false);
    ASSERT_TRUE(paragraph);
    std::istringstream lines(*paragraph);
    int count = 0;
    for (std::string line; std::getline(lines, line) && !line.empty(); ++count) {
        EXPECT_LE(line.size() + (count == 0 ? 5 : 0), 70u) << line;
        EXPECT_NE(line.back(), ' ') << line;
        EXPECT_NE(line.back(), '\t') << line;
        if (count > 0) {
            EXPECT_EQ(line.front(), ' ') << line;
        }
    }
    EXPECT_GT(count, 3);
    EXPECT_EQ(read_back(*paragraph, false).chars, words);
}

// Past the line limit a line breaks inside a run without spaces, still not after a tab.
TEST(debrief_paragraphs, a_long_run_breaks_where_no_tab_ends_its_line) {
    std::string run;
    while (run.size() < 600) run += "ab\t";
    const text t = make(run + "z", std::string(run.size() + 1, '0'));
    const auto paragraph = debrief::paragraph_for(t, false);
    ASSERT_TRUE(paragraph);
    std::istringstream lines(*paragraph);
    int count = 0;
    for (std::string line; std::getline(lines, line) && !line.empty(); ++count) EXPECT_NE(line.back(), '\t');
    EXPECT_GT(count, 2);
    EXPECT_EQ(read_back(*paragraph, false).chars, t.chars);
}

// A line is read 253 characters at a time: a long run without a space stays on one line, and
// a text can fill the paragraph to its last character.
TEST(debrief_paragraphs, long_runs_fill_the_paragraph_to_its_capacity) {
    for (const std::size_t length : {300u, 1012u, 1022u}) {
        const text t = make(std::string(length, 'x'), std::string(length, '0'));
        const auto paragraph = debrief::paragraph_for(t, false);
        ASSERT_TRUE(paragraph) << length;
        EXPECT_EQ(read_back(*paragraph, false).chars, t.chars) << length;
    }
    // 1023 characters leave no room for the newline after them, nor a piece of 253 to end on.
    EXPECT_FALSE(debrief::paragraph_for(make(std::string(1023, 'x'), std::string(1023, '0')), false));
}

struct lossy_case {
    const char* name;
    std::string chars;
    std::string highlight;
    std::vector<std::string> changes;  // "character: what"
    std::string kept_chars;
};
void PrintTo(const lossy_case& c, std::ostream* os) { *os << c.name; }


class debrief_unwritable_texts : public testing::TestWithParam<lossy_case> {};

TEST_P(debrief_unwritable_texts, change_least_and_say_where) {
    const auto& c = GetParam();
    text t = make(c.chars, c.highlight);
    EXPECT_FALSE(debrief::paragraph_for(t, false));
    std::vector<std::string> changes;
    for (const auto& change : debrief::fit_text(t, false))
        changes.push_back(std::to_string(change.character) + ": " + change.what);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(t.chars, c.kept_chars);
    const auto paragraph = debrief::paragraph_for(t, false);
    ASSERT_TRUE(paragraph);
    const text back = read_back(*paragraph, false);
    EXPECT_EQ(back.chars, t.chars);
    EXPECT_EQ(back.highlight, t.highlight);
}

INSTANTIATE_TEST_SUITE_P(
    cases, debrief_unwritable_texts,
    testing::Values(
        lossy_case{"caret_without_a_change", "a^b", "000",
                   {"1: highlight changed: a caret or newline needs a change of highlight"}, "a^b"},
        lossy_case{"newline_without_a_change", "a\nb\nc", "00000",
                   {"1: highlight changed: a caret or newline needs a change of highlight (and 1 more)"},
                   "a\nb\nc"},
        lossy_case{"carriage_return_and_end_mark", "a\rb\x1a", "0000", {"1: code 13 (and 1 more)"}, "ab"},
        lossy_case{"highlight_byte_not_0_or_1", "abc", "070", {"1: highlight 7"}, "abc"},
        lossy_case{"spaces_only", "    ", "0000",
                   {"0: highlight changed: a paragraph line cannot be blank"}, "    "},
        lossy_case{"too_long", std::string(1100, 'y'), std::string(1100, '0'),
                   {"1022: onward: a paragraph holds at most 1023 characters"}, std::string(1022, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

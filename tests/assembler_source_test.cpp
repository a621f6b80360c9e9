// The scanner's reading operations on sources held in memory, with the traps of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assembler/source.h"

namespace assembler {
namespace {

using namespace std::string_literals;

// What a read leaves behind: the unread rest and the end-of-input state.
struct after {
    std::string rest;
    bool at_end;
};

void expect_after(const source& in, const after& expected) {
    EXPECT_EQ(std::string(in.text.substr(in.position)), expected.rest);
    EXPECT_EQ(in.at_end, expected.at_end);
}

TEST(AssemblerSource, LoadAppliesDosTextRules) {
    const struct {
        std::string raw, text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"ab\x1a" "cd\r\n", "ab"},  // Ctrl-Z ends the input, whatever follows
        {"\r\r", ""},
        {"x\r\x1a\r", "x"},
        {"\xff\x80 stays\n", "\xff\x80 stays\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const source in(c.raw);
        EXPECT_EQ(std::string(in.text), c.text);
        EXPECT_FALSE(in.at_end);
    }
}

TEST(AssemblerSource, ReadKeyword) {
    const struct {
        std::string input, keyword;
        after left;
    } cases[] = {
        {"map_top=10, 20", "map_top", {"10, 20", false}},
        {"  :set up\nX", ":setup", {"X", false}},       // spaces vanish inside a keyword
        {"\t  view_coord_set=0", "view_coord_set", {"0", false}},
        {"  text  =x", "text", {"x", false}},
        {"name Red\nnext", "nameRed", {"next", false}},  // a key without '=' takes the line
        {"a\tb-c.d!\n", "abcd", {"", false}},
        {":\n", ":", {"", false}},
        {"abc", "abc", {"", true}},
        {"", "", {"", true}},
        {"\n", "", {"", false}},
        // Bytes from 128 up are never letters, and 255 is dropped like them, not an end.
        {"\xc3\xa9t\xff" "e_1=rest", "te_1", {"rest", false}},
        {std::string(300, 'k') + "=1", std::string(300, 'k'), {"1", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        source in(c.input);
        EXPECT_EQ(read_keyword(in), c.keyword);
        expect_after(in, c.left);
    }
}

TEST(AssemblerSource, ReadNumber) {
    const struct {
        std::string input;
        format::word value;
        after left;
    } cases[] = {
        {"10, -20", 10, {" -20", false}},
        {", -20,30", -20, {"30", false}},
        {"\n\n  42\nx", 42, {"x", false}},  // a missing number is taken from a later line
        {"12", 12, {"", true}},
        {"007x9", 7, {"9", false}},
        {"-", 0, {"", true}},               // a lone '-' is 0
        {"-x5", 0, {"5", false}},           // ... and consumes the character after it
        {"--5", 0, {"5", false}},
        {"", -1, {"", true}},
        {"no digits\n", -1, {"", true}},
        {"\xff" "7 ", 7, {"", false}},       // byte 255 is skipped like any other
        {"\xb5" "3\n", 3, {"", false}},      // a signed byte is no '-' and no digit
        {"32767 ", 32767, {"", false}},
        {"40000 ", -25536, {"", false}},     // the digits modulo 65536, as a signed word
        {"70000 ", 4464, {"", false}},
        {"65536 ", 0, {"", false}},
        {"-1\n", -1, {"", false}},
        {"-40000 ", 25536, {"", false}},
        {std::string(298, '0') + "70000;", 4464, {"", false}},  // long numbers are kept whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        source in(c.input);
        EXPECT_EQ(read_number(in), c.value);
        expect_after(in, c.left);
    }
}

// What the source wrote, beside what the 16 bits keep: where the number begins and how large it
// was, however many digits it has.
TEST(AssemblerSource, ReadWrittenNumber) {
    const struct {
        std::string input;
        format::word value;
        std::size_t at;
        bool negative;
        std::uint32_t magnitude;
    } cases[] = {
        {"  40000 ", -25536, 2, false, 40000},
        {"x=-70000\n", -4464, 2, true, 70000},
        {std::string(298, '0') + "70000;", 4464, 0, false, 70000},  // leading zeros count for nothing
        {"99999999999999999999", -1, 0, false, UINT32_MAX},  // the size stops growing; the word does not
        {"-", 0, 0, true, 0},
        {"none", -1, 4, true, 1},  // the end of the input: -1, at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        source in(c.input);
        const written_number n = read_written_number(in);
        EXPECT_EQ(n.at, c.at);
        EXPECT_EQ(n.negative, c.negative);
        EXPECT_EQ(n.magnitude, c.magnitude);
        EXPECT_EQ(n.value, c.value);
    }
}

TEST(AssemblerSource, ReadValue) {
    const struct {
        std::string input, value;
        after left;
    } cases[] = {
        {"Red Leader\nnext", "Red Leader", {"next", false}},
        {" tie fighter\n", " tie fighter", {"", false}},
        {"a\tb\x01" "c\x7f\xff\xe9 d", "abc d", {"", true}},  // no newline at the end of the file
        {"\n", "", {"", false}},
        {"", "", {"", true}},
        {std::string(300, 'v') + "\n", std::string(300, 'v'), {"", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        source in(c.input);
        EXPECT_EQ(read_value(in), c.value);
        expect_after(in, c.left);
    }
}

TEST(AssemblerSource, ReadLine) {
    const struct {
        std::string input;
        std::size_t limit;
        std::optional<std::string> line;
        after left;
    } cases[] = {
        {"tag text\nmore", 255, "tag text\n", {"more", false}},
        {"\nmore", 255, "\n", {"more", false}},
        {"a\tb\xff\x01\n", 255, "a\tb\xff\x01\n"s, {"", false}},  // nothing dropped
        {"abc", 255, "abc", {"", true}},
        {"", 255, std::nullopt, {"", true}},
        {"abcdefg\n", 5, "abcd", {"efg\n", false}},  // at most limit - 1 characters
        {"abcd", 5, "abcd", {"", false}},           // the limit reached is no end of input
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        source in(c.input);
        const auto line = read_line(in, c.limit);
        EXPECT_EQ(line ? std::optional<std::string>(*line) : std::nullopt, c.line);
        expect_after(in, c.left);
    }
}

TEST(AssemblerSource, IsBlank) {
    const struct {
        std::string text;
        bool blank;
    } cases[] = {
        {"", true},       {"   \t\n", true}, {" \x7f", true}, {"\xff\xe9\x80", true},
        {" a ", false},   {"!", false},      {"~", false},    {"_", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_blank(c.text), c.blank);
    }
}

}  // namespace
}  // namespace assembler

namespace assembler {
namespace {

using range = std::pair<std::size_t, std::size_t>;

// The owner of the raw bytes hears, every so often, of the bytes the reads have gone past: never
// past the read position, each range once, and at once all of it when a cleaned copy is read
// instead. Another reader from a later place hears only of its own bytes.
TEST(AssemblerSource, TellsWhichRawBytesAreDoneWith) {
    const std::string raw = std::string(3 << 20, 'x') + "\n7\n";
    std::vector<range> heard;
    const auto read_through = [&](source& in, std::size_t from) {
        heard.clear();
        while (!in.at_end) {
            const std::size_t before = in.position;
            read_line(in, 1 << 19);
            EXPECT_TRUE(heard.empty() || heard.back().second <= before);
        }
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard.front().first, from);
        for (std::size_t k = 1; k < heard.size(); ++k) EXPECT_EQ(heard[k].first, heard[k - 1].second);
        EXPECT_LE(heard.back().second, raw.size());
    };
    source in(raw, [&](std::size_t from, std::size_t to) { heard.emplace_back(from, to); });
    read_through(in, 0);
    source later(in, 1 << 20, nullptr);
    read_through(later, 1 << 20);

    const std::string dos = "a\r\nb\r\n";
    std::vector<range> cleaned;
    source copy(dos, [&](std::size_t from, std::size_t to) { cleaned.emplace_back(from, to); });
    EXPECT_EQ(cleaned, std::vector<range>{range(0, dos.size())});
}

// A reader given a flag gives up soon after the flag is raised, and not before.
TEST(AssemblerSource, StopsWhenAsked) {
    const std::string raw(4 << 20, '\n');
    source in(raw);
    std::atomic<bool> stop{false};
    source second(in, 0, &stop);
    while (second.position < (1 << 20)) ASSERT_TRUE(read_line(second, 10));
    stop = true;
    EXPECT_THROW(
        while (!second.at_end) read_line(second, 10), read_stopped);
    EXPECT_LT(second.position, std::size_t{2 << 20});
}

}  // namespace
}  // namespace assembler

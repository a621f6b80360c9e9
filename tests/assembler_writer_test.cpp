// The writer on records that no small source gives easily, and the dump's text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/dump.h"
#include "assembler/writer.h"

namespace assembler {
namespace {

using bytes = std::vector<std::uint8_t>;
using format::word;

// The last n bytes of the file. n must not exceed the file's size, or the start iterator falls
// before begin().
bytes tail_of(const bytes& file, std::size_t n) { return bytes(file.end() - static_cast<long>(n), file.end()); }

// With no objects the first page follows the head and the header block.
constexpr std::size_t empty_pages_start = 6 + 106;

// The 32 in front of the tags stays 32 with 33 of them, so it is not the number of tags written.
// The tag past 32 is written like the others, not dropped.
TEST(AssemblerWriter, ThirtyTwoTagsOrMoreLeaveNoFill) {
    for (const int count : {32, 33}) {
        SCOPED_TRACE(count);
        format::mission m;
        m.tags.assign(static_cast<std::size_t>(count), "a");
        // The counter is a field of its own beside the list, so filling tags does not set it.
        m.counts.tags = static_cast<word>(count);
        const bytes file = write_briefing(m);
        // trailer, 192 zero bytes, word 32, the tags, then straight on to the text section
        const std::size_t tags_at = empty_pages_start + 6 + 8 + 192;
        // tags_at is 112 + 6 + 8 + 192 = 318, which makes the file 318 + 2 + 96 + 36 = 452 bytes
        // for 32 tags and 455 for 33. An ASSERT, since the indexing below would run past the end
        // of a shorter file.
        ASSERT_EQ(file.size(), tags_at + 2 + 3 * static_cast<std::size_t>(count) + 4 + 32);
        EXPECT_EQ(file[tags_at], 32);
        EXPECT_EQ(file[tags_at + 1], 0);
        for (int k = 0; k < count; ++k) {
            const std::size_t at = tags_at + 2 + 3 * static_cast<std::size_t>(k);
            // A tag is its length as a word, low byte first, then its characters: three bytes for
            // "a". The extra parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            EXPECT_EQ((bytes{file[at], file[at + 1], file[at + 2]}), (bytes{1, 0, 'a'}));
        }
        // With no texts the section is still 36 bytes, the first 32 and the rest zero.
        bytes texts(36, 0);
        texts[0] = 32;
        EXPECT_EQ(tail_of(file, 36), texts);
    }
}

// The second set depends on the value being exactly 2, not on its being at least 2: 3 gives the
// same layout as 0 and 1. The head carries the value as it was given in every case.
TEST(AssemblerWriter, OnlyTwoSetsWriteTheSecondSet) {
    for (const word sets : {word{0}, word{1}, word{3}, word{2}}) {
        SCOPED_TRACE(sets);
        format::mission m;
        m.coords_sets = sets;
        m.counts.objects = 1;
        m.objects.push_back({});
        m.objects[0].coords0 = {1, 2, 3};
        m.objects[0].coords1 = {4, 5, 6};
        const bytes file = write_briefing(m);
        const bytes head(file.begin(), file.begin() + 6);
        EXPECT_EQ(head, (bytes{2, 0, 1, 0, static_cast<std::uint8_t>(sets), 0}));
        bytes coords{1, 0, 2, 0, 3, 0};
        if (sets == 2) coords.insert(coords.end(), {4, 0, 5, 0, 6, 0});
        // The start of the record pins where the coordinates end, at byte 12 with one set and 18
        // with two. A second set written for 3 would put a 4 at byte 12, where a 1 is expected.
        coords.insert(coords.end(), {1, 0, 0, 0, 1, 0});  // then the record: type 1, 0, 1
        EXPECT_EQ(bytes(file.begin() + 6, file.begin() + 6 + static_cast<long>(coords.size())), coords);
    }
}

TEST(AssemblerWriter, CommandsCarryTheArgumentsOfTheirOp) {
    format::mission m;
    m.pages.push_back({});
    // Three arguments are given although the op takes none, so a writer that copied the whole
    // array would put 7, 8 and 9 into the page.
    m.pages[0].commands.push_back({3, 21, {7, 8, 9}});   // clear_ids: none written
    m.pages[0].commands.push_back({4, 16, {-2, 5, 9}});  // zoom: two
    m.counts.pages = 1;
    const bytes file = write_briefing(m);
    const bytes page(file.begin() + empty_pages_start, file.begin() + empty_pages_start + 20);
    // The leading 6 counts words, not commands: two for time and op of the first, four for the
    // second with its two arguments. -2 comes out as 0xfe, 0xff, low byte first.
    EXPECT_EQ(page, (bytes{6, 0, 0, 0, 0, 0, 3, 0, 21, 0, 4, 0, 16, 0, 0xfe, 0xff, 5, 0, 0, 0}));
}

// Read with its texts left in the source, a mission holds no text, not even an empty one, and
// counts them; the writer makes each from the source, to the same bytes.
TEST(AssemblerWriter, TextsLeftInTheSourceAreCountedAndWrittenFromIt) {
    const std::string source = ":text_data\ntext=one ^two\n\ntext=three^\n\n:etext_data\n";
    std::ostringstream messages;
    reading_options options;
    options.texts_in_source = true;
    bytes written;
    // The callback writes the file while the reading is under way, with the mission and the kept
    // texts it is handed. If it never ran, written would stay empty and the comparison at the end
    // would fail.
    options.meanwhile = [&](const format::mission& m, const texts_in_source* kept) {
        EXPECT_TRUE(m.texts.empty());
        EXPECT_EQ(m.texts_left.count, 2u);
        written = write_briefing(m, kept);
    };
    read_and_check(source, messages, options);
    // The same source assembled in the ordinary way is the reference, so this test needs no byte
    // layout of its own.
    EXPECT_EQ(written, assemble(source, messages));
}

// Empty lists still print their headings, and a fresh mission has one set of coordinates, not
// zero.
TEST(AssemblerDump, EmptyMission) {
    std::ostringstream out;
    dump(format::mission{}, out);
    EXPECT_EQ(out.str(),
              "o_data:\ntg_data:\n\ntx_data:\n\np_data:\n\ng_data:\n"
              "map_top: 0 0 0\nmap_bot: 0 0 0\nmap_set: 0 0 0\nfull_top: 0 0 0\nfull_bot: 0 0 0\n"
              "page_count: 0\nclock_period: 0\nmap_style: 0\nobject_count: 0\ncoords_sets: 1\n"
              "tag_count: 0\ntext_count: 0\nminutes: 0\n");
}

TEST(AssemblerDump, ShowsRecordsAndTheCountersAsTheyStand) {
    format::mission m;
    // The second object is left untouched to show the defaults in the dump: type 1, appearing 1,
    // the rest zero or empty.
    m.objects.resize(2);
    m.objects[0].name = "Red 1";
    m.objects[0].cargo = "Spare parts";
    m.objects[0].type = 4;
    m.objects[0].coords0 = {10, -20, 30};
    m.objects[0].coords1 = {-1, 0, 1};
    m.objects[0].reaction = 2;
    m.objects[0].appearing = 3;
    m.objects[0].formation = 1;
    m.tags = {{"Red"}, {" Blue"}};
    // The second string, 17 zero bytes, does not appear in the dump, which shows the text alone.
    m.texts.push_back({"Attack the convoy", std::string(17, '\0')});
    // Length is worked out in words from the commands: 2 + 1, 2 + 2 and 2 + 0 make 9. The dump
    // lists each command's time and op but leaves out the arguments.
    m.pages.push_back({1, {{0, 11, {1}}, {0, 15, {100, 200}}, {10, 41, {}}}});
    m.pages.push_back({});
    // Index 0 is printed as map_top and index 4 as full_bot; setting both ends of the array with
    // different values would show a shifted or reversed order.
    m.settings[0] = {1, 2, 3};
    m.settings[4] = {-4, -5, -6};
    m.counts.pages = 2;
    m.clock_period = 300;
    m.map_style = 1;
    m.counts.objects = 5;  // counters need not match their lists
    m.coords_sets = 2;
    m.counts.tags = 2;
    // A negative counter is printed as it is, while the one text in the list is still shown.
    m.counts.texts = -1;
    m.minutes = 12;
    std::ostringstream out;
    dump(m, out);
    EXPECT_EQ(out.str(),
              "o_data:\n"
              "Name: Red 1\nCargo: Spare parts\nType#: 4\ncoords0: 10 -20 30\ncoords1: -1 0 1\n"
              "reaction: 2\n# appearing: 3\nformation: 1\n\n"
              "Name: \nCargo: \nType#: 1\ncoords0: 0 0 0\ncoords1: 0 0 0\n"
              "reaction: 0\n# appearing: 1\nformation: 0\n\n"
              "tg_data:\nTag: Red\nTag:  Blue\n"
              "\ntx_data:\nText: Attack the convoy\n"
              "\np_data:\n"
              "\nLength: 9 \nDisplay coords: 1\n0: 11\n0: 15\n10: 41\n"
              "\nLength: 0 \nDisplay coords: 0\n"
              "\ng_data:\n"
              "map_top: 1 2 3\nmap_bot: 0 0 0\nmap_set: 0 0 0\nfull_top: 0 0 0\nfull_bot: -4 -5 -6\n"
              "page_count: 2\nclock_period: 300\nmap_style: 1\nobject_count: 5\ncoords_sets: 2\n"
              "tag_count: 2\ntext_count: -1\nminutes: 12\n");
}

}  // namespace
}  // namespace assembler

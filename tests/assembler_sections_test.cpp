// Each section parser on its own: what it puts into the mission record, what it prints, and
// the error that ends the run. Every source starts right after the section's opening keyword.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "assembler/assemble.h"
#include "assembler/sections.h"
#include "format/source_rules.h"

namespace assembler {
namespace {

using format::triple_value;
using format::word;

using reader = void (*)(source&, format::mission&, reading&);

// What one run leaves behind. The tests unpack it by position, as in "const auto [m, messages]",
// so swapping the two fields would break every such line.
struct parsed {
    format::mission mission;
    std::string messages;
};

// Takes the starting mission by value, lets the reader change that copy and hands it back: a
// caller's "start" can serve several runs, and a mission moved in carries its state from one
// section to the next. The diagnostics are gathered but dropped. An assembly_error is not caught
// here, so a source that ought to parse but throws fails its test.
parsed parse(reader read, const std::string& text, format::mission start = {}) {
    source in(text);
    std::ostringstream messages;
    std::vector<diagnostic> diagnostics;
    source_map where;
    reading r{messages, diagnostics, where};
    read(in, start, r);
    return {std::move(start), messages.str()};
}

// For sources that must fail: the reader starts from a default mission, and only the text of the
// assembly_error comes back. What was read or printed before the throw is dropped.
std::string error_of(reader read, const std::string& text) {
    source in(text);
    format::mission mission;
    std::ostringstream messages;
    std::vector<diagnostic> diagnostics;
    source_map where;
    reading r{messages, diagnostics, where};
    try {
        read(in, mission, r);
    } catch (const assembly_error& e) {
        return e.what();
    }
    // Matches none of the expected messages, so a source that parses after all shows up as a
    // failed comparison.
    return "(no error)";
}

// The highlight holds the values 0 and 1, not digits, so each is shifted to '0' or '1'. The result
// has one mark per kept character and can be compared and printed.
std::string highlights_of(const format::text& t) {
    std::string marks;
    for (const auto h : t.highlight) marks += static_cast<char>('0' + h);
    return marks;
}

// Messages are compared whole: all end in a newline except the ":object" one. They also show how a
// keyword is read: spaces inside it vanish, so "minutes 5" is reported as "minutes5", and case
// counts, so "HEADER" is not "header".
TEST(AssemblerSections, UnknownKeysEndTheRunWithTheirSectionsMessage) {
    const struct {
        reader read;
        std::string text, message;
    } cases[] = {
        {read_setup, "bogus=1\n", ":setup command bogus not recognized.\n"},
        {read_setup, "minutes 5\n", ":setup command minutes5 not recognized.\n"},
        {read_briefing_setup, "map_tops=1 2 3\n", ":brf_setup command map_tops not recognized.\n"},
        {read_objects, ":objects\n", ":object_data command :objects not recognized.\n"},
        {read_objects, ":object\nname Red\n", ":object command nameRed not recognized."},
        {read_pages, "page\n", ":page_data command page not recognized.\n"},
        {read_pages, ":page\n:command\n", ":page command :command not recognized.\n"},
        {read_pages, ":page\n:commands\nHEADER=0 1\n", ":command command: HEADER not recognized.\n"},
        {read_pages, ":page\n:commands\nfade=0\n", ":command command: fade not recognized.\n"},
        {read_tags, "tags=x\n", ":tag_data command tags not recognized.\n"},
        {read_tags, "tag=a\n\ntag=b\n", ":tag_data command  not recognized.\n"},  // blank line
        {read_tags, "tag=a\n", ":tag_data command  not recognized.\n"},  // and so is the end
        // A tag keeps at most 254 characters; the rest of its line is read as a keyword.
        {read_tags, "tag=" + std::string(260, 't') + "\n", ":tag_data command tttttt not recognized.\n"},
        {read_texts, "txt=a\n", ":text_data command txt not recognized.\n"},
        // A lone "text=" gives an empty text; its paragraph is then read as keywords.
        {read_texts, "text=\nThe plan.\n\n", ":text_data command Theplan not recognized.\n"},
        {read_setup, "number_of_coordinate_sets=3\n",
         "Incorrect number of coord sets.  Valid values are 1 or 2.\n"},
        {read_setup, "number_of_coordinate_sets=0\n",
         "Incorrect number of coord sets.  Valid values are 1 or 2.\n"},
    };
    // In the long tag case, 260 letters less the 254 that are kept leave 6, which are the "tttttt"
    // in its message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.read, c.text), c.message);
    }
}

// The counters start at 4 so that a reset to 0 can be seen, while the two objects already in the
// list must survive it.
TEST(AssemblerSections, SetupResetsTheCountersButNoList) {
    format::mission start;
    start.objects.resize(2);
    start.counts = {4, 4, 4, 4};
    start.coords_sets = 2;
    const auto [m, messages] =
        parse(read_setup, "\n  minutes=12\nnumber_of_coordinate_sets=2\n:esetup\nminutes=1\n", start);
    EXPECT_EQ(m.counts.objects, 0);
    EXPECT_EQ(m.counts.tags, 0);
    EXPECT_EQ(m.counts.texts, 0);
    EXPECT_EQ(m.counts.pages, 0);
    EXPECT_EQ(m.coords_sets, 2);
    EXPECT_EQ(m.minutes, 12);  // the line after ":esetup" is not the section's
    EXPECT_EQ(m.objects.size(), 2u);
    EXPECT_EQ(messages, "");

    // The run above worked on a copy, so "start" still has 2 coordinate sets here. The 1 therefore
    // comes from the reader, which sets it when the section does not name a number.
    EXPECT_EQ(parse(read_setup, "minutes=3", start).mission.coords_sets, 1);  // ends at the end
}

// Each triple has a fixed place in "settings": map_top, map_bot, map_set, full_top and full_bot
// fill 0 to 4 in that order. Commas and spaces both separate the numbers.
TEST(AssemblerSections, BriefingSetupSetsTriplesStyleAndClock) {
    format::mission start;
    start.counts.objects = 3;
    const auto [m, messages] = parse(read_briefing_setup,
                                     "map_top=10, -20, 30\nmap_bot=1 2 3\nmap_set=4 5 6\n"
                                     "full_top=7 8 9\nfull_bot=-1 -2 -3\nmap_style=surface\n"
                                     "clock_period=250\n:ebriefing_setup\n",
                                     start);
    EXPECT_EQ(m.settings[0], (triple_value{10, -20, 30}));
    EXPECT_EQ(m.settings[1], (triple_value{1, 2, 3}));
    EXPECT_EQ(m.settings[2], (triple_value{4, 5, 6}));
    EXPECT_EQ(m.settings[3], (triple_value{7, 8, 9}));
    EXPECT_EQ(m.settings[4], (triple_value{-1, -2, -3}));
    EXPECT_EQ(m.map_style, 1);
    EXPECT_EQ(m.clock_period, 250);
    EXPECT_EQ(m.counts.objects, 3);  // nothing is reset
    EXPECT_EQ(messages, "");
}

// The style is first set to surface, so the 0 at the end proves a real fallback and not a value
// left alone. Spaces are dropped from the value, but case counts: " SUR FACE " becomes "SURFACE",
// which is not "surface".
TEST(AssemblerSections, AnUnknownMapStyleWarnsAndFallsBackToSpace) {
    const auto [m, messages] =
        parse(read_briefing_setup, "map_style=surface\nmap_style= SUR FACE \nclock_period=5\n");
    EXPECT_EQ(m.map_style, 0);
    EXPECT_EQ(m.clock_period, 5);  // and the section goes on
    EXPECT_EQ(messages, "Map style SURFACE not recognized, defaulting to space.\n");
}

// The first block is empty and shows the starting values: type and appearing begin at 1, the rest
// at 0 or empty. The second sets every key, and "reaction= fr iend" still counts as "friend"
// because its spaces are dropped.
TEST(AssemblerSections, ObjectKeysAndTheirStartingValues) {
    const auto [m, messages] = parse(read_objects,
                                     ":object\n:eobject\n"
                                     ":object\nid=7\nname=Red Leader\ncargo=Spare parts\n"
                                     "type=tie fighter\ncoords0=1 2 3\ncoords1=-4,-5,-6\n"
                                     "reaction= fr iend\nappearing=3\nformation=2\nformation=4\n"
                                     ":eobject\n:eobject_data\n");
    ASSERT_EQ(m.objects.size(), 2u);
    const format::object& plain = m.objects[0];
    EXPECT_EQ(plain.type, 1);
    EXPECT_EQ(plain.coords0, (triple_value{0, 0, 0}));
    EXPECT_EQ(plain.coords1, (triple_value{0, 0, 0}));
    EXPECT_EQ(plain.reaction, 0);
    EXPECT_EQ(plain.appearing, 1);
    EXPECT_EQ(plain.formation, 0);
    EXPECT_EQ(plain.name, "");
    EXPECT_EQ(plain.cargo, "");

    const format::object& red = m.objects[1];
    EXPECT_EQ(red.name, "Red Leader");
    EXPECT_EQ(red.cargo, "Spare parts");
    EXPECT_EQ(red.type, 4);
    EXPECT_EQ(red.coords0, (triple_value{1, 2, 3}));
    EXPECT_EQ(red.coords1, (triple_value{-4, -5, -6}));
    EXPECT_EQ(red.reaction, 1);
    EXPECT_EQ(red.appearing, 3);
    EXPECT_EQ(red.formation, 4);  // the last value wins
    EXPECT_EQ(m.counts.objects, 2);
    EXPECT_EQ(messages, "");
}

// A type is matched with its spaces as written, so a leading or doubled space makes it unknown. An
// unknown value prints a message and leaves the field as it was: the second object keeps the 48 of
// "death star". Cargo is cut at 16 characters, so the 17 of "Seventeen chars!!" lose the last one.
TEST(AssemblerSections, ObjectValuesAsTheyAreRead) {
    const auto [m, messages] = parse(read_objects,
                                     ":object\ntype= tie fighter\nreaction=Foe\ntype=UNKNOWN\n"
                                     "name= Red Leader\ncargo=Seventeen chars!!\nname\nWhole line\n"
                                     ":eobject\n"
                                     ":object\ntype=death star\ntype=tie  fighter\n"
                                     "name=Sixteen chars!!\ncargo\n:eobject\n");
    ASSERT_EQ(m.objects.size(), 2u);
    EXPECT_EQ(m.objects[0].type, 25);  // "UNKNOWN" is a real keyword
    EXPECT_EQ(m.objects[0].reaction, 0);
    EXPECT_EQ(m.objects[0].name, "Whole line");  // a key without '=' takes the next line
    EXPECT_EQ(m.objects[0].cargo, "Seventeen chars!");
    EXPECT_EQ(m.objects[1].type, 48);
    EXPECT_EQ(m.objects[1].name, "Sixteen chars!!");
    // With its closing keyword taken as cargo, this block is ended by the end of the input, and
    // the object is still kept.
    EXPECT_EQ(m.objects[1].cargo, ":eobject");  // the value is the next line, whatever it holds
    EXPECT_EQ(messages,
              "Object type  tie fighter not recognized.\n"
              "Reaction type Foe not recognized.\n"
              "Object type tie  fighter not recognized.\n");
}

// After a repeated section the counter and the list size differ, so one cannot stand in for the
// other: one object, then two more, give a count of 3 with 2 in the list.
TEST(AssemblerSections, ASectionGivenAgainStartsItsListAfreshButKeepsCounting) {
    format::mission m = parse(read_objects, ":object\nname=first\n:eobject\n:eobject_data\n").mission;
    // The mission is moved in and back out, which is how the count of the first run reaches the
    // second.
    m = parse(read_objects, ":object\nname=second\n:eobject\n:object\nname=cut off", std::move(m))
            .mission;
    ASSERT_EQ(m.objects.size(), 2u);
    EXPECT_EQ(m.objects[0].name, "second");
    EXPECT_EQ(m.objects[1].name, "cut off");  // a block cut off by the end still counts
    EXPECT_EQ(m.counts.objects, 3);

    m = parse(read_pages, ":page\n:epage\n", std::move(m)).mission;
    m = parse(read_pages, ":page\n:epage\n", std::move(m)).mission;
    EXPECT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.counts.pages, 2);
}

// Each keyword runs alone in a page, as "keyword=time arguments". For example "a_tag=9 1 2 3"
// gives time 9, op 27 and arguments 1, 2, 3.
TEST(AssemblerSections, EveryCommandKeywordWithItsOpAndArguments) {
    const struct {
        std::string keyword;
        word op;
        std::size_t arguments;
    } cases[] = {
        {"clear_text", 10, 0}, {"header", 11, 1}, {"main", 12, 1},     {"center", 15, 2},
        {"zoom", 16, 2},       {"clear_ids", 21, 0}, {"a_id", 22, 1},  {"b_id", 23, 1},
        {"c_id", 24, 1},       {"d_id", 25, 1},      {"clear_tags", 26, 0}, {"a_tag", 27, 3},
        {"b_tag", 28, 3},      {"c_tag", 29, 3},     {"d_tag", 30, 3},  {"end_cmds", 41, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        std::string line = c.keyword + "=9";
        for (std::size_t k = 1; k <= c.arguments; ++k) line += " " + std::to_string(k);
        const auto m = parse(read_pages, ":page\n:commands\n" + line + "\n").mission;
        ASSERT_EQ(m.pages.size(), 1u);
        ASSERT_EQ(m.pages[0].commands.size(), 1u);
        const format::command& command = m.pages[0].commands[0];
        EXPECT_EQ(command.time, 9);
        EXPECT_EQ(command.op, c.op);
        // Starts as zeros, so the comparison also requires the argument slots that a command does
        // not use to be 0.
        std::array<word, 3> expected{};
        for (std::size_t k = 0; k < c.arguments; ++k) expected[k] = static_cast<word>(k + 1);
        EXPECT_EQ(command.arguments, expected);
        // A command takes one word for its time, one for its op and one per argument: 2 for
        // "clear_text", 5 for "a_tag".
        EXPECT_EQ(format::page_length(m.pages[0]), static_cast<word>(2 + c.arguments));
    }
}

// The length of a page is summed over all its command blocks, and view_coord_set may also stand
// between two blocks.
TEST(AssemblerSections, PagesCountTheirWordsAcrossCommandBlocks) {
    const auto [m, messages] = parse(read_pages,
                                     ":page\nview_coord_set=1\n:commands\nheader=0 1\n"
                                     "center=0 100 200\n\nend_cmds=10\n:ecommands\n:epage\n"
                                     ":page\n:epage\n"
                                     ":page\n:commands\nzoom=5\n7 8\n:ecommands\nview_coord_set=2\n"
                                     ":commands\nclear_ids=6\n:ecommands\n:epage\n:epage_data\n");
    ASSERT_EQ(m.pages.size(), 3u);
    // header takes 3 words, center 4 and end_cmds 2, which makes 9. The blank line between them
    // adds nothing.
    EXPECT_EQ(format::page_length(m.pages[0]), 9);
    EXPECT_EQ(m.pages[0].view_coord_set, 1);
    ASSERT_EQ(m.pages[0].commands.size(), 3u);
    EXPECT_EQ(m.pages[0].commands[1].arguments, (std::array<word, 3>{100, 200, 0}));
    EXPECT_EQ(m.pages[0].commands[2].time, 10);
    EXPECT_EQ(format::page_length(m.pages[1]), 0);  // no command block
    EXPECT_TRUE(m.pages[1].commands.empty());
    // zoom takes 4 words in the first block and clear_ids 2 in the second.
    EXPECT_EQ(format::page_length(m.pages[2]), 6);
    EXPECT_EQ(m.pages[2].view_coord_set, 2);
    ASSERT_EQ(m.pages[2].commands.size(), 2u);
    EXPECT_EQ(m.pages[2].commands[0].arguments, (std::array<word, 3>{7, 8, 0}));  // numbers run on
    EXPECT_EQ(m.counts.pages, 3);
    EXPECT_EQ(messages, "");
}

// Spaces before the '=' belong to the keyword and go, while those after it belong to the tag and
// stay. The "tag=x" after ":etag_data" is not read, hence 4 tags.
TEST(AssemblerSections, TagTexts) {
    const auto m =
        parse(read_tags, "tag=Red Leader\ntag = Red\ntag=\ntag\n whole\tline \n:etag_data\ntag=x\n")
            .mission;
    ASSERT_EQ(m.tags.size(), 4u);
    EXPECT_EQ(m.tags[0], "Red Leader");
    EXPECT_EQ(m.tags[1], " Red");
    EXPECT_EQ(m.tags[2], "");
    EXPECT_EQ(m.tags[3], " whole\tline ");
    EXPECT_EQ(m.counts.tags, 4);

    // This ends without an error, unlike "tag=a" with its newline, where the reader goes on to
    // look for another keyword.
    const auto cut = parse(read_tags, "tag=").mission;  // the input ends right after the '='
    ASSERT_EQ(cut.tags.size(), 1u);
    EXPECT_EQ(cut.tags[0], "");
}

// A text ends at a blank line, and one holding only spaces counts as blank. A bare "text" takes
// its characters from the lines that follow.
TEST(AssemblerSections, TextsJoinTheirLinesAndMarkCarets) {
    const auto [m, messages] = parse(read_texts,
                                     "text=Attack the ^convoy^ now\n\n"
                                     "text\nodd ^caret\n  \n"
                                     "text=stays on^\nnext^^line\n\n"
                                     "text=cut off\nby the end");
    ASSERT_EQ(m.texts.size(), 4u);
    EXPECT_EQ(m.texts[0].chars, "Attack the convoy now");
    // 11 plain characters for "Attack the ", 6 highlighted for "convoy", 4 plain for " now"; the
    // carets take no mark.
    EXPECT_EQ(highlights_of(m.texts[0]), "000000000001111110000");
    EXPECT_EQ(m.texts[1].chars, "odd caret");
    EXPECT_EQ(highlights_of(m.texts[1]), "000011111");
    // The state carries into the next text; a caret before a line's end lets that newline stay;
    // of two carets only the first goes.
    EXPECT_EQ(m.texts[2].chars, "stays on\nnext^line");
    // 8 highlighted for "stays on", 5 plain for the newline and "next", then 5 highlighted for the
    // remaining caret and "line".
    EXPECT_EQ(highlights_of(m.texts[2]), "111111110000011111");
    // The newline goes without leaving a space, and a text cut off by the end of the input is
    // still kept and counted.
    EXPECT_EQ(m.texts[3].chars, "cut offby the end");
    EXPECT_EQ(m.counts.texts, 4);
    EXPECT_EQ(messages, "");
}

// The limit applies to the raw text, newlines included. Nine lines of 100 make 900; 123 more give
// 1023, which fits, and 124 more give 1024, which does not.
TEST(AssemblerSections, ATextStaysBelow1024Characters) {
    const std::string line(99, 'x');  // 100 with its newline
    const std::string nine_lines = [&] {
        std::string s;
        for (int k = 0; k < 9; ++k) s += line + "\n";
        return s;
    }();
    const std::string fits = std::string(122, 'y') + "\n";  // brings the raw text to 1023
    const std::string overflows = std::string(123, 'z') + "\n";  // would bring it to 1024

    auto m = parse(read_texts, "text\n" + nine_lines + fits + "\n:etext_data\n");
    ASSERT_EQ(m.mission.texts.size(), 1u);
    // Ten lines make up the 1023 raw characters, and each loses its newline.
    EXPECT_EQ(m.mission.texts[0].chars.size(), 1023u - 10u);
    EXPECT_EQ(m.messages, "");

    m = parse(read_texts,
              "text\n" + nine_lines + overflows + "dropped\n\ntext=next\n\n:etext_data\n");
    ASSERT_EQ(m.mission.texts.size(), 2u);
    // The line that overflows is dropped whole, and so is "dropped" after it, though its 8
    // characters would fit after 900. The blank line then ends the text, so "next" is read as
    // usual, and the message appears once.
    EXPECT_EQ(m.mission.texts[0].chars, std::string(9 * 99, 'x'));
    EXPECT_EQ(m.mission.texts[1].chars, "next");
    EXPECT_EQ(m.messages, ":text_data string overflow.  Extraneous characters ignored.\n");
}

// Each case gives the highlight state before and after, since the state runs on from text to text.
// In "ab^\ncd\n" the caret goes and turns highlighting on, and the newline now in its place stays,
// marked 1.
TEST(AssemblerSections, MarkHighlightsDeletesNewlinesThenCarets) {
    const struct {
        std::string raw;
        bool start;
        std::string text, marks;
        bool end;
    } cases[] = {
        {"a^b^c\n", false, "abc", "010", false},
        {"^^\n", false, "^", "1", true},
        {"ab^\ncd\n", false, "ab\ncd", "00111", true},
        {"ab\n^cd\n", false, "abcd", "0011", true},
        {"ab\n^^cd\n", true, "ab^cd", "11000", false},
        {"", true, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // The pass updates the state it is given, so it needs a copy of the case's constant value.
        bool state = c.start;
        const format::text t = format::caret_pass(c.raw, state);
        EXPECT_EQ(t.chars, c.text);
        EXPECT_EQ(highlights_of(t), c.marks);
        EXPECT_EQ(state, c.end);
    }
}

// The caret pass as its rule says it, position by position: a newline at i goes, then a caret at
// i goes and flips the state, and what then stands at i stays.
format::text caret_rule(std::string_view raw, bool& state) {
    format::text t;
    // No step in the loop header: each round moves past at most one newline, then at most one
    // caret, then the character it keeps.
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '\n') ++i;
        if (i < raw.size() && raw[i] == '^') {
            ++i;
            state = !state;
            // The caret was the last raw character, as in "a^", so the flip shows in no mark of
            // this text and is recorded apart.
            if (i == raw.size()) t.flip_after = true;
        }
        // The deletions may have used up the text, and there is then no character left to keep.
        if (i == raw.size()) break;
        t.chars += raw[i++];
        t.highlight += static_cast<char>(state ? 1 : 0);
    }
    return t;
}

// Texts of newlines, carets and letters in every mix and length (the pass goes eight bytes at a
// time), each made anew and into the memory of the one before.
TEST(AssemblerSections, CaretPassFollowsItsRule) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated. The arithmetic
    // is unsigned and wraps around.
    std::uint32_t seed = 7;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Lives across all rounds, so anything left over from a longer earlier text would show in the
    // comparison.
    format::text reused;
    for (int round = 0; round < 4000; ++round) {
        std::string raw(next() % 40, 'a');
        // The literal has five elements with its closing zero. Every third round draws from all
        // five, so zero bytes occur too; the others draw only newline, caret and 'a', which packs
        // the deletions closer together.
        for (char& c : raw) c = "\n^ab"[next() % (round % 3 == 0 ? 5 : 3)];
        const bool start = next() % 2;
        // Each of the three passes changes its own state, so each gets its own copy of the start.
        bool expected_state = start, state = start, reused_state = start;
        const format::text expected = caret_rule(raw, expected_state);
        const format::text made = format::caret_pass(raw, state);
        format::caret_pass(raw, reused_state, reused);
        // The cast gives both pointers the same type, without which the braced list has no single
        // element type to loop over.
        for (const format::text* t : {&made, static_cast<const format::text*>(&reused)}) {
            EXPECT_EQ(t->chars, expected.chars) << raw;
            EXPECT_EQ(t->highlight, expected.highlight) << raw;
            EXPECT_EQ(t->flip_after, expected.flip_after) << raw;
        }
        EXPECT_EQ(state, expected_state);
        EXPECT_EQ(reused_state, expected_state);
    }
}

}  // namespace
}  // namespace assembler

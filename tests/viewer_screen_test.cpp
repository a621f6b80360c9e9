// The viewer's driver on the screen model with scripted keys: whole screens (text, colours,
// cursor) at chosen waits, compared with golden dumps in tests/cases/viewer/. Setting
// BRIEFVIEW_WRITE_GOLDEN=1 rewrites the dumps from the current program, for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "files/briefing_names.h"
#include "tests/format_builder.h"
#include "viewer/file_loop.h"
#include "viewer/map_screens.h"
#include "viewer/object_screens.h"
#include "tests/scripted_keys.h"
#include "tests/viewer_screen_dump.h"

namespace {

using console::key_code;
using test_brf::briefing;

// A marker, not a key: run_case takes it out of the script before the viewer sees the keys, so no
// real key in a script may use this value.
constexpr key_code look = 0xffff;  // in a script: compare the screen at the next read
constexpr key_code up = console::key_up, down = console::key_down, left = console::key_left,
                   right = console::key_right, enter = console::key_enter,
                   escape = console::key_escape;

struct script {
    std::vector<key_code> keys;
    script& operator<<(key_code k) {
        keys.push_back(k);
        return *this;
    }
    // Typed text becomes one key per character. The cast through unsigned char keeps bytes above
    // 127 from turning into large sign-extended codes.
    script& operator<<(std::string_view typed) {
        for (char c : typed) keys.push_back(static_cast<unsigned char>(c));
        return *this;
    }
    // Hands back the script, as the << operators do, so that a look can be chained straight after
    // the run of keys.
    script& repeat(key_code k, int n) {
        keys.insert(keys.end(), static_cast<std::size_t>(n), k);
        return *this;
    }
};

// One scripted run. The name serves as both the golden file's name and the test's name, so it must
// be unique and hold just letters, digits and underscores. An empty argument stands for a command
// line without a file name.
struct screen_case {
    std::string name;
    std::map<std::string, briefing> files;
    std::optional<std::string> argument;
    script keys;
};
// googletest finds this by argument lookup and prints the name when it reports a parameter,
// instead of dumping the struct's bytes.
void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }


// Runs a case and returns its dump: each looked-at screen, how the run ended, the last screen.
std::string run_case(const screen_case& c) {
    std::vector<key_code> keys;
    std::vector<std::size_t> looks;
    // Splits the script into real keys and the positions of the looks. A look stores how many keys
    // come before it, which is the index of the read it refers to: look, "nope", look, enter, look
    // gives 0, 4 and 5. A look at the very end names a read for which no key is left.
    for (key_code k : c.keys.keys) {
        if (k == look)
            looks.push_back(keys.size());
        else
            keys.push_back(k);
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& [name, b] : c.files) files[name] = test_brf::build(b);
    // Stands in for the file system. The lookup is exact, letter case included, so a case also
    // checks which name the viewer asks for; a name not in the map counts as a file that cannot be
    // opened.
    const viewer::file_opener open = [&](const std::string& name) {
        const auto it = files.find(name);
        return it == files.end() ? std::nullopt : std::optional(it->second);
    };

    console::screen s;
    viewer::scripted_keys source(keys);
    std::string ending;
    // A run ends in one of two ways, and the golden dump records which: the viewer returns a
    // status and message, or it asks for a key when the script has run out. Another exception type
    // would leave run_case and fail the test.
    try {
        const auto end = viewer::run_viewer(s, source, open, c.argument);
        ending = "ended with status " + std::to_string(end.status) + " \"" + end.message + "\"";
    } catch (const viewer::script_ended&) {
        ending = "waiting for a key after the script";
    }
    std::string out;
    for (std::size_t k = 0; k < looks.size(); ++k) {
        out += "== screen at key " + std::to_string(looks[k]) + "\n";
        // A viewer that ends early leaves later looks without a screen. Writing a fixed line for
        // them avoids indexing past the recorded screens and makes the early end show up as a
        // difference.
        out += looks[k] < source.screens().size() ? viewer_test::dump(source.screens()[looks[k]])
                                                  : "(never read)\n";
    }
    // The last dump comes from the live screen and not from the recorded ones, so whatever was
    // drawn after the final read is compared too.
    return out + "== " + ending + "\n" + viewer_test::dump(s);
}

std::string golden_path(const std::string& name) {
    return std::string(BRIEFVIEW_CASES) + "/" + name + ".screens";
}

// ---- the briefings the cases browse ----------------------------------------------------------

briefing small_briefing() {
    briefing b;
    b.coordinate_sets = 2;
    // Mixes empty names, negative numbers and both ends of the signed 16-bit range, 32767 and
    // -32768, to exercise how the numbers are laid out.
    b.objects = {
        {1, 1, 3, "Red Leader", "Rebels", 2, {100, -200, 3000, 4, 5, 6}},
        {16, 2, 1, "ISD Avenger", "", 0, {-12345, 0, 7, 32767, -32768, 8}},
        {4, 0, 6, "", "Food", 1, {0, 0, 0, 0, 0, 0}},
    };
    b.triples = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {-13, 14, 15}}};
    b.clock_period = 10;
    b.map_style = 1;
    // Commands are a flat run of words: a time, an operation, then that operation's arguments.
    // Here operation 11 with argument 1 comes at time 0, and operation 41, the end of the page, at
    // time 10.
    b.pages = {{1, {0, 11, 1, 10, 41}}};
    b.tags = {"Red Leader"};
    // The second string has one digit per character of the first. Eleven zeros pass over "Attack
    // the ", six ones light "convoy", and four zeros cover " now".
    b.texts = {{"Attack the convoy now", "000000000001111110000"}};
    return b;
}

briefing oddities() {
    briefing b;
    // 511 has 255 as its low byte, so it tells a reader of the whole word from one that takes a
    // single byte. The first name is 16 characters long.
    b.objects = {{60, 7, 255 + 256, "ABCDEFGHIJKLMNOP", "Food", -1, {-5, 12, -32768, 0, 0, 0}}};
    b.pages = {{0, {0, 41}}};
    return b;
}

// Numbered names make it visible in a dump which objects are on the screen. With n = 0 the object
// list is empty but the page is still there.
briefing many_objects(int n) {
    briefing b;
    for (int i = 0; i < n; ++i)
        b.objects.push_back({static_cast<test_brf::word>(i % 50), 0, 1, "Ship " + std::to_string(i),
                             "", 0, {}});
    b.pages = {{0, {0, 41}}};
    return b;
}

briefing map_pages() {
    briefing b = small_briefing();
    b.triples = {{{120, 30, 1}, {120, 160, 2}, {0, 0, 300}, {20, 10, 4}, {-20, 190, 5}}};
    std::vector<test_brf::word> first;
    // Every listed op once, then fill to 40 commands (the 40th is the end).
    const std::vector<std::vector<test_brf::word>> all{
        {1},  {10}, {11, 3}, {12, 4}, {14, 99}, {15, 100, -200}, {16, 3, 4}, {21}, {22, 1},
        {23, 2}, {24, 3}, {25, 4}, {26}, {27, 1, 10, 20}, {28, 2, 30, 40}, {29, 3, 50, 60},
        {30, 4, 70, 80}, {31, 5, -90, -100}};
    int time = 0;
    // The table has 18 operations, so 39 commands go through it twice and then take its first
    // three again. Times rise by 5, from 5 to 195, and the end command follows at 500.
    for (int k = 0; k < 39; ++k) {
        first.push_back(static_cast<test_brf::word>(time += 5));
        const auto& c = all[static_cast<std::size_t>(k) % all.size()];
        first.insert(first.end(), c.begin(), c.end());
    }
    first.insert(first.end(), {500, 41});
    b.pages = {{1, first}, {2, {0, 11, 1, 10, 41}}};
    return b;
}

briefing texts_and_tags() {
    briefing b = small_briefing();
    b.tags.clear();
    for (int k = 0; k < 19; ++k) b.tags.push_back("Tag " + std::to_string(k));
    // 82 characters in all, with "+end" marking where the tail of the tag lands.
    b.tags[2] = std::string(78, 'L') + "+end";  // longer than the row: on over its number
    const std::string eighty_one = std::string(80, 'a') + "b";
    std::string lit_tail(81, '0');
    // Lights just the 81st character, the "b", so that the colours as well as the text show where
    // a character beyond 80 goes.
    lit_tail[80] = '1';
    b.texts = {
        {"Attack the convoy now", "000000000001111120300"},  // only exactly 1 lights
        {eighty_one, lit_tail},
        {"Line one\nline two", "11111111111111111"},          // a line feed keeps the column
    };
    return b;
}

std::vector<screen_case> cases() {
    std::vector<screen_case> out;
    {
        screen_case c{"prompt_and_cannot_open", {{"mission.brf", small_briefing()}}, {}, {}};
        // "nope" has no file behind it, so the viewer has to ask again before "mission" opens.
        c.keys << look << "nope" << look << enter << look << "mission" << enter << look << down
               << down << down << enter;
        out.push_back(c);
    }
    {
        screen_case c{"menu_wraps_and_another_briefing",
                      {{"mission.BRF", small_briefing()}}, "mission.BRF", {}};
        c.keys << look << up << look << down << down << look << right << look << left << left
               << left << left << look << enter << look;
        out.push_back(c);
    }
    {
        // The name from the command line answers only the first prompt; a typed name that ends
        // in ".brf" gets no second one.
        screen_case c{"argument_that_cannot_be_opened", {{"m.brf", small_briefing()}}, "missing", {}};
        c.keys << look << "m.brf" << enter << look;
        out.push_back(c);
    }
    {
        screen_case c{"objects_two_sets", {{"m.brf", small_briefing()}}, "m", {}};
        // The 'x' has no meaning of its own; it is there to end the pause on an object's details.
        c.keys << enter << look << down << look << enter << look << 'x' << up << up << look
               << enter << look << 'x' << look << 'q' << escape << look;
        out.push_back(c);
    }
    {
        screen_case c{"object_oddities_one_set", {{"m.brf", oddities()}}, "m", {}};
        c.keys << enter << look << enter << look;
        out.push_back(c);
    }
    {
        screen_case c{"objects_in_pages_of_forty", {{"m.brf", many_objects(45)}}, "m", {}};
        c.keys << enter << look << up << look << right << look;
        c.keys.repeat(down, 19) << look << right << look << down << look;
        out.push_back(c);
    }
    {
        screen_case c{"no_objects", {{"m.brf", many_objects(0)}}, "m", {}};
        // The looks fall at reads 1, 5 and 6. The second comes after Enter and three arrows on an
        // empty list, the third after Escape.
        c.keys << enter << look << enter << down << up << right << look << escape << look;
        out.push_back(c);
    }
    {
        screen_case c{"map_settings_and_pages", {{"m.brf", map_pages()}}, "m", {}};
        c.keys << down << enter << look << 'x' << look << 'x' << look << 'x' << look << 'x' << look
               << 'x' << look;
        out.push_back(c);
    }
    {
        briefing b = small_briefing();
        // Overrides the count written to the file while the page itself stays in it, so the count
        // alone must decide.
        b.page_count = 0;
        screen_case c{"map_without_pages", {{"m.brf", b}}, "m", {}};
        c.keys << down << enter << look << 'x' << look;
        out.push_back(c);
    }
    {
        briefing b = small_briefing();
        // Operation 99, at time 7, is not a known one. The script has no looks, because the ending
        // and the last screen are what matter here.
        b.pages = {{0, {0, 10, 5, 11, 2, 7, 99, 3}}};
        screen_case c{"map_unknown_command", {{"m.brf", b}}, "m", {}};
        c.keys << down << enter << 'x';
        out.push_back(c);
    }
    {
        screen_case c{"tags_and_texts", {{"m.brf", texts_and_tags()}}, "m", {}};
        c.keys << down << down << enter << look << 'x' << look << 'x' << look << 'x' << look << 'x'
               << look << 'x' << look;
        out.push_back(c);
    }
    {
        screen_case c{"quit", {{"m.brf", small_briefing()}}, "m", {}};
        // Reaches the entry by going up over the top of the menu, where the first case goes down
        // three times.
        c.keys << up << up << enter;
        out.push_back(c);
    }
    return out;
}

class viewer_screens : public testing::TestWithParam<screen_case> {};

TEST_P(viewer_screens, match_the_golden_dump) {
    const auto& c = GetParam();
    const std::string actual = run_case(c);
    // The variable's presence is what counts, so even a value of 0 rewrites the dumps. The skip
    // keeps a rewriting run from being reported as a pass.
    if (std::getenv("BRIEFVIEW_WRITE_GOLDEN")) {
        std::ofstream(golden_path(c.name), std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << golden_path(c.name);
    }
    std::ifstream in(golden_path(c.name), std::ios::binary);
    ASSERT_TRUE(in) << "missing " << golden_path(c.name);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

INSTANTIATE_TEST_SUITE_P(cases, viewer_screens, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// How the map screens end on pages that do not close properly: every walk stops, at the latest
// on the zero words past the end of the image.
TEST(viewer_map_pages, every_walk_ends) {
    struct ending_case {
        const char* what;
        std::vector<test_brf::word> commands;
        std::optional<test_brf::word> page_count;
        std::size_t kept;     // when not 0: the file ends this many bytes into the commands
        std::size_t waits;    // key presses waited for
        std::string message;  // empty: back to the menu
    };
    // A closed page takes two waits, one before the commands and one after them; a walk that fails
    // midway gets just the first. In the cut case 10 bytes keep five words, 0, 10, 5, 12, 1, so
    // the next command is read from beyond the end as operation 0. With three pages counted and
    // one written, the first page closes normally and the failure comes in the second.
    const std::vector<ending_case> table{
        {"closed page", {0, 10, 5, 41}, {}, 0, 2, ""},
        {"no end command: on into the trailer", {0, 10, 5, 12, 1}, {}, 0, 1,
         "Unknown command 0 encountered"},
        {"cut inside the page", {0, 10, 5, 12, 1, 6, 10, 7, 41}, {}, 10, 1,
         "Unknown command 0 encountered"},
        {"page count 32768 and above: no pages", {0, 10, 5, 41}, -32768, 0, 1, ""},
        {"more pages counted than written", {0, 10, 5, 41}, 3, 0, 2,
         "Unknown command 0 encountered"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        briefing b = small_briefing();
        b.pages = {{0, c.commands}};
        b.page_count = c.page_count;
        format::briefing_image image{test_brf::build(b)};
        // Cuts the finished image, so that the counts and sizes written ahead of the commands
        // still describe the uncut page. The 6 steps over the bytes between the page's start and
        // its commands.
        if (c.kept > 0)
            image.bytes.resize(static_cast<std::size_t>(format::first_page_offset(image)) + 6 + c.kept);
        console::screen s;
        // Ten keys are well above the two waits expected at most, so a walk that waits too often
        // shows up in the count of reads.
        viewer::scripted_keys keys(std::vector<key_code>(10, 'x'), false);
        std::string message;
        try {
            // A normal return leaves the message empty, which is how the table writes "back to the
            // menu".
            viewer::show_map(s, keys, image);
        } catch (const viewer::program_end& end) {
            EXPECT_EQ(end.status, 1);
            message = end.message;
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(keys.reads(), c.waits);
    }
}

// A count word of 32768 or more is negative: the list shows no entry, and Enter shows nothing.
TEST(viewer_objects, a_negative_object_count_lists_none) {
    briefing b = small_briefing();
    auto bytes = test_brf::build(b);
    // The three objects stay in the bytes, so an empty list can come only from the count.
    bytes[2] = bytes[3] = 0xff;  // N = -1
    const format::briefing_image image{bytes};
    console::screen s;
    viewer::scripted_keys keys({enter, down, escape});
    viewer::show_objects(s, keys, image);
    // Three reads alone would not prove that Enter did nothing, since a details screen would have
    // taken Down as the key that ends its pause. The search for "Name: " below settles that. The
    // assertion also keeps the loop from passing on no screens.
    ASSERT_EQ(keys.screens().size(), 3u);
    for (const auto& screen : keys.screens()) {
        const std::string dump = viewer_test::dump(screen);
        EXPECT_NE(dump.find(" #  Name             Type"), std::string::npos);
        EXPECT_EQ(dump.find(" 0) "), std::string::npos) << dump;
        EXPECT_EQ(dump.find("Name: "), std::string::npos) << dump;
    }
}

TEST(viewer_file_names, extension_rules) {
    // The same at the prompt as on the command line.
    struct name_case {
        std::string typed;
        std::string opened;
    };
    // The extension is added unless the name already ends in ".brf" in some mix of upper and lower
    // case. The dot is needed, so "brf" becomes "brf.brf", and a trailing space hides the ending,
    // so "mission.brf " gets a second one.
    const std::vector<name_case> table{
        {"mission", "mission.brf"},
        {"mission.brf", "mission.brf"},
        {"", ".brf"},
        {"build/mission.bRF", "build/mission.bRF"},
        {"mission.BRF", "mission.BRF"},
        {"brf", "brf.brf"},
        {".BRF", ".BRF"},
        {"mission.brf ", "mission.brf .brf"},
        {"mission.b", "mission.b.brf"},
    };
    for (const auto& c : table) EXPECT_EQ(files::briefing_file_name(c.typed), c.opened) << c.typed;
}

}  // namespace

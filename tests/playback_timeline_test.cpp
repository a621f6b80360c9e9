// The playback core on small missions built in memory: the state at chosen times, the notices,
// page kinds and ends, the map's projection, and the JSON for scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "format/text_panels.h"
#include "playback/json.h"
#include "playback/projection.h"
#include "playback/scene.h"
#include "playback/timeline.h"
#include "tests/format_builder.h"

namespace {

using format::command;
using format::word;
using playback::state;
using playback::tag_mark;

// Builds missions of a few commands in memory and checks what the playback core makes of them.
// Commands written with at() go into small_mission(), make_timeline() turns the mission into
// pages, steps and notices, and state_at(), compose() or timeline_json() are then asked about
// chosen times. Tables drive the state and notice tests, so a new case is usually one more entry.
// Expected values lean on the small mission's contents: its counts decide which references are
// missing, and its one moved object where things are drawn.
command at(word time, word op, word a = 0, word b = 0, word c = 0) { return {time, op, {a, b, c}}; }
constexpr word end_cmds = format::end_op;

// Three objects, two tags, three texts, one coordinate set.
format::mission small_mission(std::vector<command> commands, word view = 0) {
    format::mission m;
    // Objects count from 0, so 0 to 2 exist and 3 is the first missing one. Only object 1 leaves
    // the origin: 1024 units along x in the first set and 1024 along y in the second, a distance
    // that a zoom of 64 draws as 64 pixels.
    m.objects.resize(3);
    m.objects[1].coords0 = {1024, 0, 0};
    m.objects[1].coords1 = {0, 1024, 0};
    m.tags = {"Red", "Gold"};
    // Texts count from 1, so text 4 is the first missing one. The second string has one mark for
    // each character of the first.
    m.texts = {{"Title", "00000"}, {"Body text", "000011111"}, {"Other", "00000"}};
    m.pages.push_back({view, std::move(commands)});
    return m;
}

// Starts from an empty state and changes only what the case names, so a comparison also catches a
// slot that was filled when it should not have been.
state with(std::function<void(state&)> change) {
    state s;
    change(s);
    return s;
}

// The commands of a single page, the time at which to look and the whole state expected then. The
// name becomes part of the test's name.
struct state_case {
    std::string name;
    std::vector<command> commands;
    int time;
    state expected;
};
// GoogleTest finds this by the argument's type and prints the name in place of the raw bytes of
// the struct, so it must stay in the same namespace as the type.
void PrintTo(const state_case& c, std::ostream* os) { *os << c.name; }

// The cases cover what sets and clears each part of the state, and the two rules of order:
// commands act by time, and those of one time act in the order of the stream. Thus a box filled at
// 10, cleared at 10 and followed by another box at 10 leaves only the last.
std::vector<state_case> state_cases() {
    return {
        {"nothing_before_any_command", {at(10, 11, 1), at(20, end_cmds)}, 9, {}},
        {"header_and_main", {at(0, 11, 1), at(0, 12, 2), at(20, end_cmds)}, 0,
         with([](state& s) { s.header = 1, s.main = 2; })},
        {"clear_text_clears_both", {at(0, 11, 1), at(0, 12, 2), at(5, 10), at(20, end_cmds)}, 5, {}},
        {"center_and_zoom", {at(0, 15, -300, 120), at(0, 16, 48, 64), at(20, end_cmds)}, 0,
         with([](state& s) { s.center = {-300, 120}, s.zoom = {48, 64}; })},
        {"four_boxes", {at(1, 22, 0), at(2, 23, 1), at(3, 24, 2), at(4, 25, 0), at(20, end_cmds)}, 4,
         with([](state& s) { s.boxes = {0, 1, 2, 0}; })},
        {"clear_ids_clears_the_boxes", {at(1, 22, 0), at(2, 25, 1), at(3, 21), at(20, end_cmds)}, 3, {}},
        {"five_tag_slots",
         {at(1, 27, 0, 1, 2), at(1, 28, 1, 3, 4), at(1, 29, 0, 5, 6), at(1, 30, 1, 7, 8), at(1, 31, 0, -9, -10),
          at(20, end_cmds)},
         1,
         with([](state& s) {
             // Ops 27 to 31 fill tag slots 0 to 4 in turn. A mark is the tag's number, then x and
             // y, and negative coordinates keep their sign.
             s.tags = {tag_mark{0, 1, 2}, tag_mark{1, 3, 4}, tag_mark{0, 5, 6}, tag_mark{1, 7, 8}, tag_mark{0, -9, -10}};
         })},
        {"clear_tags_clears_op_31_too", {at(1, 27, 0, 1, 2), at(1, 31, 1, 3, 4), at(2, 26), at(20, end_cmds)}, 2, {}},
        {"same_time_in_stream_order", {at(10, 22, 0), at(10, 21), at(10, 23, 1), at(20, end_cmds)}, 10,
         with([](state& s) { s.boxes[1] = 1; })},
        {"a_slot_refilled", {at(10, 22, 0), at(20, 22, 2), at(30, end_cmds)}, 15,
         with([](state& s) { s.boxes[0] = 0; })},
        {"a_slot_refilled_later", {at(10, 22, 0), at(20, 22, 2), at(30, end_cmds)}, 20,
         with([](state& s) { s.boxes[0] = 2; })},
        {"a_command_acts_at_its_time_wherever_it_stands",
         {at(40, 22, 1), at(0, 21), at(0, 11, 3), at(400, end_cmds)}, 40,
         with([](state& s) { s.header = 3, s.boxes[0] = 1; })},
        {"nothing_acts_after_the_end", {at(10, 11, 1), at(20, end_cmds), at(30, 12, 2)}, 100,
         with([](state& s) { s.header = 1; })},
        {"missing_references_still_fill_their_slots", {at(0, 11, 9), at(0, 22, 7), at(0, 27, 5, 1, 1), at(9, end_cmds)},
         0, with([](state& s) { s.header = 9, s.boxes[0] = 7, s.tags[0] = tag_mark{5, 1, 1}; })},
    };
}

class playback_states : public testing::TestWithParam<state_case> {};

// The whole state is compared, so a case fails on a slot it does not mention as well.
TEST_P(playback_states, at_the_chosen_time) {
    const auto& c = GetParam();
    const auto t = playback::make_timeline(small_mission(c.commands));
    ASSERT_EQ(t.pages.size(), 1u);
    EXPECT_EQ(playback::state_at(t.pages[0], c.time), c.expected);
}

// GoogleTest takes only letters, digits and underscores in these names, and no name may occur
// twice.
INSTANTIATE_TEST_SUITE_P(cases, playback_states, testing::ValuesIn(state_cases()),
                         [](const auto& info) { return info.param.name; });

// The view comes last and defaults to 0, so only the case about a missing coordinate set has to
// give it.
struct notice_case {
    std::string name;
    std::vector<command> commands;
    std::vector<playback::notice> expected;
    word view = 0;
};
void PrintTo(const notice_case& c, std::ostream* os) { *os << c.name; }

// A notice holds the page from 1, the time and the words. Commands standing after the end are
// counted in one notice at the end's time; a command before the end in the stream but later in
// time gets its own, as with 500 against an end at 400. The list must come out by time even when
// the stream is not.
std::vector<notice_case> notice_cases() {
    return {
        {"none_for_a_sound_page", {at(0, 11, 1), at(0, 22, 2), at(0, 28, 1, 0, 0), at(9, end_cmds)}, {}},
        {"missing_text", {at(3, 12, 4), at(9, end_cmds)}, {{1, 3, "text 4 does not exist"}}},
        {"text_0_is_missing_too", {at(3, 11, 0), at(9, end_cmds)}, {{1, 3, "text 0 does not exist"}}},
        {"missing_object", {at(4, 25, 3), at(9, end_cmds)}, {{1, 4, "object 3 does not exist"}}},
        {"missing_tag", {at(5, 31, 2, 0, 0), at(9, end_cmds)}, {{1, 5, "tag 2 does not exist"}}},
        {"no_end", {at(0, 11, 1), at(7, 12, 2)}, {{1, 7, "the page has no end command"}}},
        {"commands_after_the_end", {at(9, end_cmds), at(10, 11, 1), at(11, 11, 2)},
         {{1, 9, "2 commands after the end are not played"}}},
        {"a_command_later_than_the_end", {at(500, 22, 0), at(400, end_cmds)},
         {{1, 400, "a command at 500 comes after the page's end at 400 and never shows"}}},
        {"ops_without_a_known_effect", {at(2, 1), at(3, 14, 5), at(9, end_cmds)},
         {{1, 2, "command 1 does nothing known"}, {1, 3, "command 14 does nothing known"}}},
        {"a_coordinate_set_the_file_lacks", {at(9, end_cmds)},
         {{1, 0, "the page views coordinate set 1, which the file lacks; set 0 is shown"}}, 1},
        {"in_time_order", {at(8, 11, 7), at(2, 22, 9), at(9, end_cmds)},
         {{1, 2, "object 9 does not exist"}, {1, 8, "text 7 does not exist"}}},
    };
}

class playback_notices : public testing::TestWithParam<notice_case> {};

TEST_P(playback_notices, are_found) {
    const auto& c = GetParam();
    // The full list is compared, so an extra notice fails a case just as a missing one does.
    EXPECT_EQ(playback::make_timeline(small_mission(c.commands, c.view)).notices, c.expected);
}

INSTANTIATE_TEST_SUITE_P(cases, playback_notices, testing::ValuesIn(notice_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(playback_pages, kind_and_end) {
    struct kind_case {
        std::vector<command> commands;
        playback::page_kind kind;
        int end;
        bool has_end;
    };
    using playback::page_kind;
    // Setting the centre or zoom, filling a box or placing a tag makes a page a map. Clearing
    // boxes or tags does not: the first case uses ops 21 and 26 and stays a text page.
    const std::vector<kind_case> cases{
        {{at(0, 10), at(0, 11, 1), at(0, 12, 2), at(0, 21), at(0, 26), at(300, end_cmds)}, page_kind::text, 300, true},
        {{at(0, 15, 0, 0), at(50, end_cmds)}, page_kind::map, 50, true},
        {{at(0, 16, 8, 8), at(50, end_cmds)}, page_kind::map, 50, true},
        {{at(0, 24, 1), at(50, end_cmds)}, page_kind::map, 50, true},
        {{at(0, 31, 1, 0, 0), at(50, end_cmds)}, page_kind::map, 50, true},
        {{at(0, 11, 1), at(70, 12, 2), at(30, 10)}, page_kind::text, 70, false},  // the latest time ends it
        {{}, page_kind::text, 0, false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto t = playback::make_timeline(small_mission(cases[k].commands));
        EXPECT_EQ(t.pages[0].kind, cases[k].kind) << "case " << k;
        EXPECT_EQ(t.pages[0].end, cases[k].end) << "case " << k;
        EXPECT_EQ(t.pages[0].has_end, cases[k].has_end) << "case " << k;
    }
}

// Files that only a damaged or foreign writer makes, read for playing.
TEST(playback_files, unknown_ops_and_damage_become_notices) {
    test_brf::briefing b;
    b.objects = {{}};
    b.texts = {{"Title", ""}};
    b.tags = {"Red"};
    // Op 99 stands at 7 with words after it. Since its number of arguments is unknown, the place
    // where the next command begins is unknown too, and the end command at 9 is not reached.
    b.pages = {{0, {0, 11, 1, 5, 31, 0, 10, 20, 7, 99, 1, 2, 3, 9, 41}}};
    const auto bytes = test_brf::build(b);
    const auto played = playback::read_for_playing(bytes);
    ASSERT_EQ(played.timeline.pages.size(), 1u);
    const auto& page = played.timeline.pages[0];
    ASSERT_EQ(page.steps.size(), 2u);  // the page plays up to the unknown op
    EXPECT_EQ(page.steps[1].command.op, 31);
    // The page ends at the unknown command's time, and its notice stands in for the one about a
    // missing end.
    EXPECT_EQ(page.end, 7);
    EXPECT_EQ(played.timeline.notices,
              (std::vector<playback::notice>{{1, 7, "unknown command 99: the page plays up to it"}}));

    // Forty bytes less cut the file inside its contents.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 40);
    const auto damaged = playback::read_for_playing(cut);
    const auto& notices = damaged.timeline.notices;
    // Page 0 without a time marks a notice about the whole file, since pages count from 1.
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const playback::notice& n) {
        return n.page == 0 && !n.time && n.what.find("the file ends inside") != std::string::npos;
    }));
    EXPECT_EQ(damaged.timeline.pages.size(), 1u);  // read as far as it goes

    // Four bytes are too few to read anything from, so this throws where lesser damage only gives
    // notices.
    EXPECT_THROW(playback::read_for_playing(std::vector<std::uint8_t>(4, 0)), format::unreadable_file);
}

TEST(playback_layout, projection_around_the_centre) {
    format::mission m;
    m.settings[2] = {10, -20, 0};  // map_set moves the map's middle
    state view;
    view.center = {100, 100};
    view.zoom = {64, 32};
    // The point at the view's centre lands on the map's middle, 160 and 100 moved by the setting:
    // 160 + 10 = 170 and 100 - 20 = 80.
    const auto middle = playback::project(m, view, 100, 100);
    EXPECT_EQ(middle.x, 170);
    EXPECT_EQ(middle.y, 80);
    // 1024 units are as many pixels as the zoom: 64 to the right and 32 up, which is subtracted
    // because y grows downwards on the screen.
    const auto off = playback::project(m, view, 100 + 1024, 100 + 1024);  // right and up
    EXPECT_EQ(off.x, 170 + 64);
    EXPECT_EQ(off.y, 80 - 32);
    view.zoom = {32767, 32767};  // wide arithmetic: no overflow at the extremes
    // The distance, -32768 - 100 = -32868, no longer fits a 16-bit word. Times 32767 and divided
    // by 1024 it is -1051743, the fraction dropped towards zero, so x is -1051573.
    EXPECT_EQ(playback::project(m, view, -32768, 100).x, 170 + static_cast<int>(-32868LL * 32767 / 1024));
}

TEST(playback_scene, the_page_views_its_coordinate_set) {
    for (const word view : {0, 1}) {
        auto m = small_mission({at(0, 16, 64, 64), at(9, end_cmds)}, view);
        // The second set has to be declared; in a mission that lacks it, view 1 falls back to set
        // 0.
        m.coords_sets = 2;
        const auto t = playback::make_timeline(m);
        // compose() counts pages from 0, unlike the notices, so this is the first page at time 0.
        const auto s = playback::compose(m, t, 0, 0);
        ASSERT_EQ(s.objects.size(), 3u);
        const auto& moved = s.objects[1];
        // With set 0 the object stands 64 pixels right of the middle, with set 1 the same distance
        // above it.
        EXPECT_EQ(moved.at.x, view == 0 ? 160 + 64 : 160);
        EXPECT_EQ(moved.at.y, view == 0 ? 100 : 100 - 64);
    }
}

// The notice is the timeline's, at the time of the command that shows the text, on its page
// kind's panel; a text that fits, or shows only after the end, says nothing.
TEST(playback_notices, texts_that_run_past_their_panel) {
    // The command at 8 is earlier than the end at 9 but stands after it in the stream, so it is
    // not played and its long text gets no notice of its own.
    auto m = small_mission({at(5, 12, 2), at(6, 11, 2), at(7, 12, 3), at(9, end_cmds), at(8, 12, 2)});
    m.settings[4] = {16, 184, 0};  // full_bot: the body's panel holds two lines
    // Two hundred characters need three lines of this panel, one more than it holds.
    m.texts[1].chars = std::string(200, 'x');
    const auto t = playback::make_timeline(m);
    EXPECT_EQ(t.notices, (std::vector<playback::notice>{{1, 5, "text 2 runs past its panel: 2 of its 3 lines are shown"},
                                                         {1, 9, "1 commands after the end are not played"}}));
    // At 4 the text is not yet shown, so the moment has no notice, though the timeline already
    // holds it.
    EXPECT_TRUE(playback::compose(m, t, 0, 4).notices.empty());
    const auto s = playback::compose(m, t, 0, 5);
    ASSERT_TRUE(s.main);
    // The scene keeps all three lines of the text, while the notice says how many of them the
    // panel shows.
    EXPECT_EQ(s.main->lines.size(), 3u);
    // The seconds use the usual rate of 18.2 ticks: 5 / 18.2 is about 0.27, written as 0.3.
    EXPECT_EQ(s.notices, std::vector<std::string>{"page 1 at 5 ticks (0.3 s): text 2 runs past its panel: 2 of its 3 lines are shown"});

    // On a map page the same text takes the map's bottom panel, which holds it.
    m.pages[0].commands.insert(m.pages[0].commands.begin(), at(0, 15, 0, 0));
    EXPECT_EQ(playback::make_timeline(m).notices,
              (std::vector<playback::notice>{{1, 9, "1 commands after the end are not played"}}));

    // A text that fills its panel to the last character fits; one shown at the end's own time is
    // shown, and told.
    auto at_the_end = small_mission({at(5, 12, 3), at(9, 12, 2), at(9, end_cmds)});
    at_the_end.settings[4] = {16, 184, 0};
    at_the_end.texts[1].chars = std::string(200, 'x');
    const auto panel = format::panel_of(at_the_end, format::page_kind::text, format::text_slot::main);
    // The size is taken from the panel itself, so the test stays on the exact limit if the panel's
    // measures change.
    const auto filling = static_cast<std::size_t>(panel.columns * panel.lines);
    at_the_end.texts[2] = {std::string(filling, 'x'), std::string(filling, '0')};
    EXPECT_EQ(playback::make_timeline(at_the_end).notices,
              (std::vector<playback::notice>{{1, 9, "text 2 runs past its panel: 2 of its 3 lines are shown"}}));
    // One character more spills onto a third line. Its notice, at 5, now comes before the one at
    // 9, so the first entry is enough to check.
    at_the_end.texts[2] = {std::string(filling + 1, 'x'), std::string(filling + 1, '0')};
    EXPECT_EQ(playback::make_timeline(at_the_end).notices.front(),
              (playback::notice{1, 5, "text 3 runs past its panel: 2 of its 3 lines are shown"}));
}

TEST(playback_json, the_shape_scripts_rely_on) {
    // Two commands share the time 40 and the end is the fifth step. Text 9 is the one missing
    // reference, so there is one notice.
    auto m = small_mission({at(0, 11, 1), at(40, 22, 2), at(40, 31, 1, -1200, 520), at(50, 12, 9), at(400, end_cmds)});
    const auto j = nlohmann::json::parse(playback::timeline_json(m, playback::make_timeline(m)));
    const auto& page = j["pages"][0];
    EXPECT_EQ(page["page"], 1);
    EXPECT_EQ(page["kind"], "map");
    EXPECT_EQ(page["view_coord_set"], 0);
    EXPECT_EQ(page["end"], 400);
    ASSERT_EQ(page["steps"].size(), 5u);
    // An empty slot is null and not 0, because 0 is a real object or tag.
    EXPECT_EQ(page["steps"][0]["state"], nlohmann::json::parse(R"({"header": 1, "main": null, "center": [0, 0],
        "zoom": [0, 0], "boxes": [null, null, null, null], "tags": [null, null, null, null, null]})"));
    const auto& tagged = page["steps"][2];
    EXPECT_EQ(tagged["time"], 40);
    EXPECT_EQ(tagged["op"], 31);
    // The step's state also holds what earlier steps did: the box filled by the command before it,
    // at the same time, is there beside the new tag.
    EXPECT_EQ(tagged["state"]["boxes"], nlohmann::json::parse("[2, null, null, null]"));
    EXPECT_EQ(tagged["state"]["tags"][4], nlohmann::json::parse(R"({"tag": 1, "x": -1200, "y": 520})"));
    EXPECT_EQ(page["steps"][1]["command"], "a_id");
    ASSERT_EQ(j["notices"].size(), 1u);
    EXPECT_EQ(j["notices"][0]["page"], 1);
    EXPECT_EQ(j["notices"][0]["time"], 50);
    // No rate was given, so the seconds are the ticks divided by 18.2, unrounded here, unlike in
    // the notice's line.
    EXPECT_DOUBLE_EQ(j["notices"][0]["seconds"].get<double>(), 50 / 18.2);
    EXPECT_EQ(j["notices"][0]["what"], "text 9 does not exist");
}

}  // namespace

namespace {

TEST(playback_commands, in_source_form) {
    struct source_case {
        command c;
        std::string text;
    };
    // The form is the command's name, its time after the equals sign, then its arguments. An op
    // without a name is written by number, and one whose arguments are unknown drops them: the 9
    // given to op 5 does not appear.
    const std::vector<source_case> cases{
        {at(30, 27, 0, -1500, -150), "a_tag=30 0 -1500 -150"},
        {at(400, end_cmds), "end_cmds=400"},
        {at(0, 12, 2), "main=0 2"},
        {at(5, 31, 1, 2, 3), "op 31=5 1 2 3"},  // no source can write it
        {at(7, 5, 9), "op 5=7"},                // unknown: time and op only
    };
    for (const auto& c : cases) EXPECT_EQ(playback::command_source(c.c), c.text);
}

TEST(playback_commands, every_command_of_the_moment_with_its_line) {
    // Stream order differs from acting order: the command at 40 given last acts with the others.
    auto m = small_mission({at(10, 11, 1), at(40, 22, 0), at(50, 12, 2), at(40, 23, 1), at(60, end_cmds)});
    auto t = playback::make_timeline(m);
    EXPECT_TRUE(playback::steps_of_moment(t.pages[0], 9).empty());
    const auto at_45 = playback::steps_of_moment(t.pages[0], 45);
    // At 45 the latest moment is 40, so both commands of 40 are given and the ones at 10 and 50
    // are not.
    ASSERT_EQ(at_45.size(), 2u);
    EXPECT_EQ(at_45[0]->command.op, 22);
    EXPECT_EQ(at_45[1]->command.op, 23);
    // With no source set, the commands carry no file name or line.
    EXPECT_EQ(playback::compose(m, t, 0, 45).commands, (std::vector<std::string>{"a_id=40 0", "b_id=40 1"}));

    t.source = "m.b";
    for (std::size_t k = 0; k < t.pages[0].steps.size(); ++k) t.pages[0].steps[k].line = 20 + k;
    EXPECT_EQ(playback::compose(m, t, 0, 99).commands, (std::vector<std::string>{"m.b:24: end_cmds=60"}));
    // The last argument is the rate: 45 ticks at 10 a second are 4.5 s.
    EXPECT_EQ(playback::compose(m, t, 0, 45, 10).seconds, 4.5);
}

}  // namespace

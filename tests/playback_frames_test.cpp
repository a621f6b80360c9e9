// The front ends' drawings at chosen moments, compared with golden files in
// tests/cases/playback/: whole console screens as the player draws them (driven by scripted keys
// and a clock of the test's own) and SVG pictures. PLAYBACK_WRITE_GOLDEN=1 rewrites the golden
// files from the current program, for review. And the notices of every front end, side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <variant>

#include "assembler/assemble.h"
#include "format/cp437.h"
#include "playback/html.h"
#include "playback/json.h"
#include "playback/player.h"
#include "playback/svg.h"
#include "playback/terminal_frame.h"
#include "playback/timeline.h"
#include "tests/format_builder.h"
#include "tests/playback_notices.h"
#include "tests/scripted_keys.h"

namespace {

using console::key_code;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string golden_path(const std::string& name) { return std::string(PLAYBACK_CASES) + "/" + name; }

void expect_golden(const std::string& name, const std::string& actual) {
    if (std::getenv("PLAYBACK_WRITE_GOLDEN")) {
        std::ofstream(golden_path(name), std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << golden_path(name);
    }
    std::ifstream in(golden_path(name), std::ios::binary);
    ASSERT_TRUE(in) << "missing " << golden_path(name);
    EXPECT_EQ(actual, read_file(golden_path(name)));
}

playback::played_file example() {
    std::ostringstream messages;
    const auto bytes = assembler::assemble(read_file(EXAMPLE_SOURCE), messages);
    return playback::read_for_playing(bytes);
}

// A text page whose body is missing, then a map page with a box on a missing object and text
// that needs escaping in XML.
playback::played_file oddities() {
    test_brf::briefing b;
    b.objects = {{1, 1, 1, "Red", "", 0, {0, 0, 0, 0, 0, 0}}, {16, 2, 1, "Big", "", 0, {512, 256, 0, 0, 0, 0}}};
    b.triples = {{{8, 12, 104}, {8, 150, 120}, {0, 0, 64}, {16, 12, 104}, {16, 160, 120}}};
    b.pages = {{0, {0, 11, 1, 0, 12, 4, 30, 41}},
               {0, {0, 11, 2, 0, 16, 128, 128, 10, 22, 1, 10, 23, 5, 10, 27, 0, 512, 320, 20, 10, 60, 41}}};
    b.tags = {"<Big & bad>"};
    b.texts = {{"BRIEFING", ""}, {"Watch \"this\" & that", "0000001111110000000"}};
    return playback::read_for_playing(test_brf::build(b));
}

// Colour codes in a dump, one per cell: on black the foreground's hex digit ('.' for light grey);
// on any other background a letter from 'g' by the foreground.
char colour_code(const console::cell& c) {
    if (c.bg == console::black) return "0123456.89ABCDEF"[c.fg & 15];
    return "ghijklmnopqrstuv"[c.fg & 15];
}

std::string dump(const console::screen& s) {
    std::string text, colours;
    for (int row = 1; row <= s.height; ++row) {
        std::string t, c;
        int kept = 0, kept_colour = 0;
        for (int column = 1; column <= s.width; ++column) {
            const auto& cell = s.at(column, row);
            format::append_utf8(t, cell.ch == ' ' ? U' ' : format::cp437[cell.ch]);
            if (cell.ch != ' ') kept = static_cast<int>(t.size());
            c.push_back(colour_code(cell));
            if (c.back() != '.') kept_colour = column;
        }
        text += "|" + t.substr(0, static_cast<std::size_t>(kept)) + "\n";
        colours += "|" + c.substr(0, static_cast<std::size_t>(kept_colour)) + "\n";
    }
    return text + "colours:\n" + colours;
}

// A script of keys, pauses in which no key is waiting (the clock moves on), looks at the screen
// as it stands, and resizes of the display (its new size, told as key_resize).
struct tick {};
struct look {};
using event = std::variant<key_code, tick, look, console::screen_size>;

class timed_keys : public console::key_source {
public:
    timed_keys(std::vector<event> script, std::optional<console::screen_size> display)
        : script_(script.begin(), script.end()), display_(display) {}

    bool key_waiting(const console::screen& s) override {
        take_looks(s);
        if (!script_.empty() && std::holds_alternative<tick>(script_.front())) {
            script_.pop_front();
            return false;
        }
        return true;
    }
    key_code read_key(const console::screen& s) override {
        for (;;) {
            take_looks(s);
            if (script_.empty()) throw viewer::script_ended();
            const event e = script_.front();
            script_.pop_front();
            if (const auto* k = std::get_if<key_code>(&e)) return *k;
            if (const auto* size = std::get_if<console::screen_size>(&e)) {
                display_ = *size;
                return console::key_resize;
            }
        }
    }
    std::optional<console::screen_size> size() override { return display_; }
    std::vector<std::string> looks;  // dumps

private:
    void take_looks(const console::screen& s) {
        while (!script_.empty() && std::holds_alternative<look>(script_.front())) {
            looks.push_back(dump(s));
            script_.pop_front();
        }
    }
    std::deque<event> script_;
    std::optional<console::screen_size> display_;
};

struct test_clock : playback::play_clock {
    double now = 0;
    double seconds() override { return now; }
    void wait(double s) override { now += s; }
};

struct script {
    std::vector<event> events;
    script& operator<<(event e) {
        events.push_back(e);
        return *this;
    }
    script& operator<<(key_code k) { return *this << event{k}; }
    script& operator<<(char typed) { return *this << event{static_cast<key_code>(typed)}; }
    script& ticks(int n) {
        events.insert(events.end(), static_cast<std::size_t>(n), tick{});
        return *this;
    }
};

struct run {
    std::vector<std::string> looks;
    std::string ending = "quit";
};

// Played on a display of that size; without one, on the 80 × 25 screen the player is given.
run run_script(const playback::played_file& f, const script& s, std::optional<console::screen_size> display = {}) {
    timed_keys keys(s.events, display);
    test_clock clock;
    console::screen screen;
    run r;
    try {
        playback::play(screen, keys, clock, f.mission, f.timeline, playback::default_ticks_per_second);
    } catch (const viewer::script_ended&) {
        r.ending = "waiting for a key after the script";
    }
    r.looks = std::move(keys.looks);
    return r;
}

std::string played(const playback::played_file& f, const script& s, std::optional<console::screen_size> display = {}) {
    const run r = run_script(f, s, display);
    std::string out;
    for (std::size_t k = 0; k < r.looks.size(); ++k) out += "== look " + std::to_string(k + 1) + "\n" + r.looks[k];
    return out + "== " + r.ending + "\n";
}

constexpr key_code right = console::key_right, left = console::key_left, down = console::key_down,
                   up = console::key_up, home = console::key_home, end = console::key_end,
                   page_down = console::key_page_down, space = ' ';

TEST(playback_terminal, stepping_through_the_example) {
    script s;
    s << look{} << right << look{} << end << look{} << down << look{} << right << right << look{} << left << look{}
      << page_down << home << look{} << '?' << look{} << up << up << look{} << key_code{'q'};
    expect_golden("example_steps.screens", played(example(), s));
}

// A briefing that changes once under the player, as a watched file's save does.
struct one_save : playback::briefing_follower {
    playback::played_file after;
    std::string problem;
    int waits = 0;
    std::optional<news> wait(double) override {
        if (waits++ > 0) return std::nullopt;
        return news{&after.mission, &after.timeline, problem};
    }
};

TEST(playback_terminal, a_change_keeps_the_page_and_time_within_the_new_end) {
    const auto before = example();
    one_save save;
    save.after = example();
    save.after.timeline.pages[0].end = 300;  // the page grew shorter than the time the player stands at
    save.problem = "m.b:3:3: error: unknown key";
    script s;
    s << end << tick{} << look{} << key_code{'q'};
    timed_keys keys(s.events, std::nullopt);
    test_clock clock;
    console::screen screen;
    playback::play(screen, keys, clock, before.mission, before.timeline, playback::default_ticks_per_second, &save);
    ASSERT_EQ(keys.looks.size(), 1u);
    const std::string& shown = keys.looks[0];
    EXPECT_NE(shown.find("|| page 1/3  300/300 (16.5 s)  x1  ! m.b:3:3: error: unknown key"), std::string::npos) << shown;
}

TEST(playback_terminal, playing_the_example_across_a_page) {
    script s;
    s << space;
    s.ticks(100) << look{};  // two seconds: 36 ticks
    s << '+' << '+' << '+' << '+';
    s.ticks(80) << look{};  // 1.6 seconds at 16 times the speed: into page 2
    s << space << look{} << right << look{} << console::key_escape;
    expect_golden("example_plays.screens", played(example(), s));
}

// The map and the panels scaled to the whole of a larger terminal, the texts in the game's lines.
TEST(playback_terminal, the_example_on_a_larger_terminal) {
    script s;
    s << look{} << right << look{} << end << look{} << down << right << right << look{} << page_down << end << look{}
      << '?' << look{} << key_code{'q'};
    expect_golden("example_steps_120x40.screens", played(example(), s, console::screen_size{120, 40}));
}

TEST(playback_terminal, a_resize_lays_the_frame_out_again) {
    const auto f = example();
    const console::screen_size larger{120, 40}, too_small{60, 20}, wider{100, 25};
    script resized;
    resized << look{} << right << larger << look{} << too_small << look{} << wider << look{} << key_code{'q'};
    const run r = run_script(f, resized, console::screen_size{80, 25});
    ASSERT_EQ(r.looks.size(), 4u);
    // Each frame as on a display that had its size from the start; one too small keeps 80 × 25,
    // which the terminal asks to be given.
    script at_40;
    at_40 << right << look{} << key_code{'q'};
    EXPECT_EQ(r.looks[1], run_script(f, at_40, larger).looks.at(0));
    EXPECT_EQ(r.looks[2], run_script(f, at_40).looks.at(0));
    EXPECT_EQ(r.looks[3], run_script(f, at_40, wider).looks.at(0));
    EXPECT_NE(r.looks[1], r.looks[2]);
    EXPECT_NE(r.looks[2], r.looks[3]);

    // Playing goes on across a resize.
    script playing;
    playing << space;
    playing.ticks(20) << larger;
    playing.ticks(20) << look{} << key_code{'q'};
    const run p = run_script(f, playing, console::screen_size{80, 25});
    ASSERT_EQ(p.looks.size(), 1u);
    EXPECT_NE(p.looks[0].find("|> page 1/3"), std::string::npos) << p.looks[0];
    EXPECT_EQ(std::count(p.looks[0].begin(), p.looks[0].end(), '\n'), 2 * 40 + 1);  // rows, "colours:", rows
}

TEST(playback_terminal, frame_sizes) {
    const std::pair<console::screen_size, console::screen_size> table[] = {
        {{80, 25}, {80, 25}}, {{120, 40}, {120, 40}}, {{60, 20}, {80, 25}}, {{200, 10}, {200, 25}}, {{0, 0}, {80, 25}}};
    for (const auto& [available, frame] : table)
        EXPECT_EQ(playback::frame_size(available), frame) << available.width << " x " << available.height;
}

TEST(playback_terminal, notices_and_a_text_page) {
    script s;
    s << look{} << down << end << look{} << key_code{'q'};
    expect_golden("oddities.screens", played(oddities(), s));
}

TEST(playback_terminal, playing_stops_at_the_last_page_end) {
    const auto f = example();
    playback::player p;
    p.page = 2;
    p.playing = true;
    playback::advance(p, f.timeline, 1000, playback::default_ticks_per_second);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.page, 2u);
    EXPECT_EQ(p.time, 400);
    // Stepping never starts play.
    for (const key_code k : {right, left, down, up, home, end, page_down, key_code{'+'}}) {
        playback::press(p, f.timeline, k);
        EXPECT_FALSE(p.playing) << k;
    }
}

struct picture_case {
    std::string name;
    playback::played_file (*file)();
    std::size_t page;
    int time;
};
void PrintTo(const picture_case& c, std::ostream* os) { *os << c.name; }

class playback_svg : public testing::TestWithParam<picture_case> {};

TEST_P(playback_svg, matches_the_golden_picture) {
    const auto& c = GetParam();
    const auto f = c.file();
    expect_golden(c.name + ".svg", playback::scene_svg(playback::compose(f.mission, f.timeline, c.page, c.time)));
}

INSTANTIATE_TEST_SUITE_P(cases, playback_svg,
                         testing::Values(picture_case{"example_page_1_end", example, 0, 400},
                                         picture_case{"example_page_2_at_150", example, 1, 150},
                                         picture_case{"oddities_page_1", oddities, 0, 30},
                                         picture_case{"oddities_page_2_at_10", oddities, 1, 10}),
                         [](const auto& info) { return info.param.name; });

// The terminal's notice row: the latest notice and how many more apply, cut at the screen's edge.
std::string notice_row(const playback::scene& at) {
    console::screen screen;
    playback::draw_frame(screen, at, {});
    std::string row;
    for (int column = 1; column <= screen.width; ++column) row += static_cast<char>(screen.at(column, screen.height - 1).ch);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::string told_on_the_terminal(const std::vector<std::string>& notices) {
    std::string line = "! " + notices.back();
    if (notices.size() > 1) line += " (and " + std::to_string(notices.size() - 1) + " more)";
    return line.substr(0, console::screen_size{}.width);
}

struct notice_file {
    std::string name;
    playback::played_file (*file)();
    std::vector<std::string> among;  // notices it must give
};
void PrintTo(const notice_file& f, std::ostream* os) { *os << f.name; }

class playback_front_ends : public testing::TestWithParam<notice_file> {};

// The JSON's notices are the web page's list; at every moment of every page the picture (--svg,
// --at, the web page's frames) shows those that apply, and the terminal the latest of them.
TEST_P(playback_front_ends, show_the_same_notices) {
    const auto f = GetParam().file();
    const auto notices = playback_notices::json_notices(playback::timeline_json(f.mission, f.timeline));
    const auto lines = playback_notices::lines_of(notices);
    EXPECT_EQ(playback_notices::html_notices(playback::briefing_page(f.mission, f.timeline, "m", 18.2)), lines);
    for (const auto& wanted : GetParam().among)
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted;

    for (std::size_t k = 0; k < f.timeline.pages.size(); ++k) {
        const int page = static_cast<int>(k) + 1, end = f.timeline.pages[k].end;
        std::vector<int> times = playback::moments(f.timeline.pages[k]);
        times.insert(times.begin(), 0);
        times.push_back(end);
        for (const int time : times) {
            const auto at = playback::compose(f.mission, f.timeline, k, time);
            const auto shown = playback_notices::lines_at(notices, page, time);
            EXPECT_EQ(playback_notices::svg_notices(playback::scene_svg(at)), shown) << "page " << page << " at " << time;
            if (!shown.empty()) {
                EXPECT_EQ(notice_row(at), told_on_the_terminal(shown)) << "page " << page << " at " << time;
            }
        }
    }
    // Each page's last moment shows every notice of the page.
    for (const auto& n : notices)
        if (n.page) {
            EXPECT_LE(*n.time, f.timeline.pages[static_cast<std::size_t>(*n.page - 1)].end) << n.line();
        }
}

playback::played_file overflowing() { return playback::read_for_playing(playback_notices::overflowing_file()); }
playback::played_file damaged() { return playback::read_for_playing(playback_notices::damaged_file()); }

INSTANTIATE_TEST_SUITE_P(
    files, playback_front_ends,
    testing::Values(notice_file{"example", example, {}},
                    notice_file{"overflowing",
                                overflowing,
                                {"page 1 at 0 ticks (0.0 s): text 2 runs past its panel: 2 of its 3 lines are shown",
                                 "page 1 at 100 ticks (5.5 s): a command at 150 comes after the page's end at 100 and never shows",
                                 "page 2 at 10 ticks (0.5 s): text 2 runs past its panel: 1 of its 2 lines are shown"}},
                    notice_file{"damaged", damaged, {"everything from byte 896: the file ends inside text 2"}}, notice_file{"oddities", oddities, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace

// The front ends' drawings at chosen moments, compared with golden files in
// tests/cases/playback/: whole console screens as the player draws them (driven by scripted keys
// and a clock of the test's own) and SVG pictures. PLAYBACK_WRITE_GOLDEN=1 rewrites the golden
// files from the current program, for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <variant>

#include "assembler/assemble.h"
#include "format/cp437.h"
#include "playback/player.h"
#include "playback/svg.h"
#include "playback/timeline.h"
#include "tests/format_builder.h"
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
    for (int row = 1; row <= console::rows; ++row) {
        std::string t, c;
        int kept = 0, kept_colour = 0;
        for (int column = 1; column <= console::columns; ++column) {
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

// A script of keys, pauses in which no key is waiting (the clock moves on) and looks at the
// screen as it stands.
struct tick {};
struct look {};
using event = std::variant<key_code, tick, look>;

class timed_keys : public console::key_source {
public:
    explicit timed_keys(std::vector<event> script) : script_(script.begin(), script.end()) {}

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
        }
    }
    std::string looks;

private:
    void take_looks(const console::screen& s) {
        while (!script_.empty() && std::holds_alternative<look>(script_.front())) {
            looks += "== look " + std::to_string(++count_) + "\n" + dump(s);
            script_.pop_front();
        }
    }
    std::deque<event> script_;
    int count_ = 0;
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

std::string played(const playback::played_file& f, const script& s) {
    timed_keys keys(s.events);
    test_clock clock;
    console::screen screen;
    std::string ending = "quit";
    try {
        playback::play(screen, keys, clock, f.mission, f.timeline, playback::default_ticks_per_second);
    } catch (const viewer::script_ended&) {
        ending = "waiting for a key after the script";
    }
    return keys.looks + "== " + ending + "\n";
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

TEST(playback_terminal, playing_the_example_across_a_page) {
    script s;
    s << space;
    s.ticks(100) << look{};  // two seconds: 36 ticks
    s << '+' << '+' << '+' << '+';
    s.ticks(80) << look{};  // 1.6 seconds at 16 times the speed: into page 2
    s << space << look{} << right << look{} << console::key_escape;
    expect_golden("example_plays.screens", played(example(), s));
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

}  // namespace

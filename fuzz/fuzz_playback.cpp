// Arbitrary bytes as a briefing file played: the timeline, the JSON (the same when made a page
// at a time), every page at its start, at each moment and past its end on the console (80 × 25
// and larger), as SVG and in the web page, and the player driven by every key, must end without
// a crash, a hang or a read outside the file; every picture and the web page must hold only
// characters XML takes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/shown_names.h"
#include "playback/html.h"
#include "playback/json.h"
#include "playback/player.h"
#include "playback/svg.h"
#include "playback/terminal_frame.h"
#include "tests/scripted_keys.h"

namespace {

struct still_clock : playback::play_clock {
    double now = 0;
    double seconds() override { return now; }
    void wait(double s) override { now += s; }
};

// Printable UTF-8, tabs and line ends only; anything else ends the run as a finding.
void demand_xml_characters(const std::string& markup) {
    for (std::size_t k = 0; k < markup.size();) {
        const char c = markup[k];
        const std::size_t length =
            c == '\t' || c == '\n' || c == '\r' ? 1 : files::printable_length(std::string_view(markup).substr(k));
        if (length == 0) __builtin_trap();
        k += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    playback::played_file file;
    try {
        file = playback::read_for_playing(std::span(data, size));
    } catch (const format::unreadable_file&) {
        return 0;
    }
    const auto& t = file.timeline;
    // The JSON made a page at a time is the one of the whole timeline.
    const auto reading = format::read_mission(std::span(data, size), playback::playing_options);
    std::string by_pages;
    playback::write_reading_json(reading.content, reading.losses, playback::default_ticks_per_second,
                                 [&](std::string_view piece) { by_pages += piece; });
    if (by_pages != playback::timeline_json(file.mission, t)) __builtin_trap();
    if (t.pages.empty()) return 0;
    console::screen screen, larger({137, 46});
    for (std::size_t k = 0; k < t.pages.size() && k < 64; ++k) {
        std::vector<int> times = playback::moments(t.pages[k]);
        times.insert(times.end(), {0, t.pages[k].end, t.pages[k].end + 1});
        for (const int time : times) {
            const auto s = playback::compose(file.mission, t, k, time);
            demand_xml_characters(playback::scene_svg(s));
            playback::draw_frame(screen, s, {true, "x1", 0, false});
            playback::draw_frame(larger, s, {false, "x1", 0, true});
        }
    }
    if (t.pages.size() <= 64)
        demand_xml_characters(
            playback::briefing_page(file.mission, t, "fuzz \x1b\x07\xff", playback::default_ticks_per_second));

    playback::player far;
    far.playing = true;
    playback::advance(far, t, 1e9, playback::default_ticks_per_second);

    using namespace console;
    viewer::scripted_keys keys({' ', key_right, key_right, key_left, key_down, key_end, key_page_down, key_up,
                                key_page_up, key_home, '+', '-', '?', ' ', key_right, 'q'},
                               false);
    still_clock clock;
    try {
        playback::play(screen, keys, clock, file.mission, t, playback::default_ticks_per_second);
    } catch (const viewer::script_ended&) {
    }
    return 0;
}

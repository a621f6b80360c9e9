/*
 * Moves a player through a timeline by keys and by elapsed time, and runs the loop that joins the
 * two. The loop draws the current moment, then either waits and moves time on by the clock or
 * handles one key, and draws again. Both ways change the same page and time, and pages are looked
 * up by that index unchecked, so it must stay below the page count; keep_within restores this when
 * a follower brings a new timeline.
 */
#include "playback/player.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace playback {

namespace {

constexpr double frame_seconds = 0.02;  // how often a playing screen is drawn anew
constexpr double idle_seconds = 1;      // how long a paused player waits for a change at a time

// A negative end counts as 0, so no time taken from it falls before the page's start.
int end_of(const page_timeline& p) { return std::max(p.end, 0); }
int whole_ticks(double time) { return static_cast<int>(std::floor(time)); }

void go_to_page(player& p, const timeline& t, std::size_t page) {
    if (page >= t.pages.size()) return;
    p.page = page;
    p.time = 0;
}

// Searches for the first moment strictly after the current whole tick: with moments 0, 50 and 120,
// time 50.7 counts as 50 and goes to 120. After the last moment it goes to the page's end.
void next_moment(player& p, const page_timeline& page) {
    const auto times = moments(page);
    const int now = whole_ticks(p.time);
    const auto later = std::upper_bound(times.begin(), times.end(), now);
    p.time = later == times.end() ? end_of(page) : std::max(*later, 0);
}

// Compares with the unrounded time, so with moments 0, 50 and 120, time 50.7 goes back to 50, but
// exactly 50 goes to 0.
void previous_moment(player& p, const page_timeline& page) {
    const auto times = moments(page);
    const double now = p.time;
    const auto earlier = std::lower_bound(times.begin(), times.end(), now);  // first at or after now
    p.time = earlier == times.begin() ? 0 : std::max(*std::prev(earlier), 0);
}

// Below 1 there are labels just for the two fractions in speeds; another fraction there needs its
// own label here.
std::string speed_label(std::size_t speed) {
    const double v = speeds[speed];
    if (v >= 1) return "x" + std::to_string(static_cast<int>(v));
    return v == 0.5 ? "x0.5" : "x0.25";
}

}  // namespace

key_result press(player& p, const timeline& t, console::key_code key) {
    const page_timeline& page = t.pages[p.page];
    switch (key) {
        case ' ':
            p.playing = !p.playing;
            // Only the last page starts over; at an earlier page's end, advance carries on into
            // the next page.
            if (p.playing && p.time >= end_of(page) && p.page + 1 == t.pages.size()) p.time = 0;  // play again
            break;
        case console::key_right: p.playing = false, next_moment(p, page); break;
        case console::key_left: p.playing = false, previous_moment(p, page); break;
        case console::key_down:
        case console::key_page_down: go_to_page(p, t, p.page + 1); break;
        case console::key_up:
        case console::key_page_up:
            if (p.page > 0) go_to_page(p, t, p.page - 1);
            break;
        case console::key_home: p.time = 0; break;
        case console::key_end: p.time = end_of(page); break;
        case '+':
        case '=': p.speed = std::min(p.speed + 1, speeds.size() - 1); break;
        case '-': p.speed = p.speed > 0 ? p.speed - 1 : 0; break;
        case '?': p.help = !p.help; break;
        case 'q':
        case 'Q':
        case console::key_escape: return key_result::quit;
        default: break;
    }
    return key_result::go_on;
}

void advance(player& p, const timeline& t, double seconds, double ticks_per_second) {
    if (!p.playing) return;
    p.time += seconds * ticks_per_second * speeds[p.speed];
    // One step may cross several pages: with ends 100 and 30, time 145 on the first becomes 45 on
    // the second, then 15 on the third. A time equal to the end stays on its page.
    while (p.time > end_of(t.pages[p.page])) {
        if (p.page + 1 == t.pages.size()) {
            p.time = end_of(t.pages[p.page]);
            p.playing = false;
            return;
        }
        p.time -= end_of(t.pages[p.page]);
        ++p.page;
    }
}

void draw(console::screen& s, const format::mission& m, const timeline& t, const player& p, double ticks_per_second,
          const std::string& problem) {
    const int time = whole_ticks(p.time);
    const scene at = compose(m, t, p.page, time, ticks_per_second);
    draw_frame(s, at, {p.playing, speed_label(p.speed), at.seconds, p.help, problem});
}

// The page is cut first, since its end then limits the time. With no pages the size less one would
// wrap round to a huge index.
void keep_within(player& p, const timeline& t) {
    p.page = std::min(p.page, t.pages.size() - 1);
    p.time = std::min(p.time, static_cast<double>(end_of(t.pages[p.page])));
}

console::screen_size frame_size(console::screen_size available) {
    return {std::max(available.width, console::columns), std::max(available.height, console::rows)};
}

void play(console::screen& s, console::key_source& keys, play_clock& clock, const format::mission& mission,
          const timeline& first, double ticks_per_second, briefing_follower* follow) {
    player p;
    const format::mission* m = &mission;
    const timeline* t = &first;
    std::string problem;
    double last = clock.seconds();
    for (;;) {
        if (const auto available = keys.size(); available && frame_size(*available) != s.size())
            s = console::screen(frame_size(*available));
        draw(s, *m, *t, p, ticks_per_second, problem);
        if ((p.playing || follow) && !keys.key_waiting(s)) {
            if (!follow) {
                clock.wait(frame_seconds);
            } else if (auto news = follow->wait(p.playing ? frame_seconds : idle_seconds)) {
                m = news->mission, t = news->timeline, problem = std::move(news->problem);
                keep_within(p, *t);
            }
            const double now = clock.seconds();
            advance(p, *t, now - last, ticks_per_second);
            last = now;
            continue;
        }
        if (press(p, *t, console::get_key(s, keys)) == key_result::quit) return;
        // Drops the time spent waiting for the key; otherwise a long pause would be played in one
        // jump once Space starts play.
        last = clock.seconds();
    }
}

}  // namespace playback

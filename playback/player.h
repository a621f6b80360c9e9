// Playing the briefing on the console: where the player stands, what each key does, and the
// loop that moves time on while it plays.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "console/screen.h"
#include "format/mission.h"
#include "playback/terminal_frame.h"
#include "playback/timeline.h"

namespace playback {

inline constexpr auto speeds = std::to_array<double>({0.25, 0.5, 1, 2, 4, 8, 16});
constexpr std::size_t normal_speed = 2;

struct player {
    std::size_t page = 0;  // from 0
    double time = 0;       // ticks into the page, fractions while playing
    bool playing = false;
    std::size_t speed = normal_speed;
    bool help = false;
};

enum class key_result { go_on, quit };

// Space plays or pauses; Right and Left go to the next and previous command's moment; Down or
// PageDown and Up or PageUp to the next and previous page; Home and End to the page's start and
// end; + and - change the speed; ? shows or hides the help line; q or Escape quits. Stepping
// never starts play. `key` is as console::get_key gives it.
key_result press(player& p, const timeline& t, console::key_code key);

// Moves time on by `seconds` of playing: past a page's end to the next page's start, and at the
// last page's end play stops.
void advance(player& p, const timeline& t, double seconds, double ticks_per_second);

// The player's moment on the screen; `problem`, when given, on the status line.
void draw(console::screen& s, const format::mission& m, const timeline& t, const player& p, double ticks_per_second,
          const std::string& problem = {});

// After the briefing changed under the player: the same page and time, within the new one.
void keep_within(player& p, const timeline& t);

// A briefing that may change while it plays, as a watched file does.
struct briefing_follower {
    struct news {
        // The briefing now (which must have a page), kept by the follower until its next news.
        const format::mission* mission;
        const playback::timeline* timeline;
        std::string problem;  // why the latest change is not shown, or empty
    };
    virtual ~briefing_follower() = default;
    // Waits up to `seconds` for a change, returning early when a key may be waiting; the
    // briefing as it stands after a change, else nothing.
    virtual std::optional<news> wait(double seconds) = 0;
};

// Where time comes from while playing; a test gives a clock of its own.
struct play_clock {
    virtual ~play_clock() = default;
    virtual double seconds() = 0;     // from any fixed start
    virtual void wait(double seconds) = 0;
};

// The frame's size for a display of `available` cells: all of them, never less than 80 × 25 (a
// smaller terminal asks to be made larger).
console::screen_size frame_size(console::screen_size available);

// Plays until q or Escape. The timeline must have a page. The frames are drawn on `s`, made anew
// before each frame for the size of the keys' display when it has one (key_resize wakes a waiting
// player to do so), else kept at the size it has. With `follow`, each change it tells of is
// shown at once, at the same page and time; it then does the waiting, not the clock.
void play(console::screen& s, console::key_source& keys, play_clock& clock, const format::mission& m,
          const timeline& t, double ticks_per_second, briefing_follower* follow = nullptr);

}  // namespace playback

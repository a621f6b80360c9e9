// One moment of the briefing on the 80 × 25 console screen: the game's 320 × 200 screen in
// rows 1 to 24, a notice on row 24 when one applies, the status or help line on row 25.
#pragma once

#include <string>

#include "console/screen.h"
#include "playback/scene.h"

namespace playback {

constexpr int picture_rows = console::rows - 1;  // the status line takes the last row

// What the status line tells besides the scene.
struct frame_status {
    bool playing = false;
    std::string speed;   // "x1", "x0.5"
    double seconds = 0;  // the scene's time in seconds
    bool help = false;   // the help line instead of the status
};

// The key help, as the help line shows it.
extern const char* const help_line;

void draw_frame(console::screen& s, const scene& at, const frame_status& status);

}  // namespace playback

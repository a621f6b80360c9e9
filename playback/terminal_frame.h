// One moment of the briefing on a console screen of any size, 80 × 25 and up: the game's
// 320 × 200 screen over every row but the last, a notice on the picture's last row when one
// applies, the status or help line on the screen's last row.
#pragma once

#include <string>

#include "console/screen.h"
#include "playback/scene.h"

namespace playback {

// What the status line tells besides the scene.
struct frame_status {
    bool playing = false;
    std::string speed;   // "x1", "x0.5"
    double seconds = 0;  // the scene's time in seconds
    bool help = false;   // the help line instead of the status
    std::string problem{};  // instead of the commands: why what is shown is not the latest
};

// The key help, as the help line shows it.
extern const char* const help_line;

// Draws over the whole screen, whatever its size. The map's points and the panels' corners are
// scaled to it; a text keeps the lines the game breaks it into, one row each.
void draw_frame(console::screen& s, const scene& at, const frame_status& status);

}  // namespace playback

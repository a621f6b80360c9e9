// One moment of the briefing as an SVG picture: the game's screen with text as text, and the
// notices that apply below it. Self-contained: no external font, image or style.
#pragma once

#include <string>

#include "playback/scene.h"

namespace playback {

constexpr int picture_scale = 3;  // the picture's size over the game's 320 × 200 pixels
constexpr int box_size = 12;
constexpr int baseline = 6;                   // from a text cell's top
constexpr std::string_view font_size = "6.6";  // a monospace cell 4 pixels wide

std::string scene_svg(const scene& s);

// A placed text's group as the picture holds it: `part` is "header" or "main".
std::string text_svg(std::string_view part, const placed_text& t);
// The game's characters as the picture holds them: their code page 437 glyphs as XML text.
std::string game_text_svg(std::string_view bytes);

// UTF-8 text as XML text, with &, <, > and quotes escaped; whatever XML does not take (a
// control byte, bytes that are not UTF-8) as the code page 437 glyphs of its bytes.
std::string markup_escaped(std::string_view text);

}  // namespace playback

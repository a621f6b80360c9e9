// One moment of the briefing as an SVG picture: the game's screen with text as text, and the
// notices that apply below it. Self-contained: no external font, image or style.
#pragma once

#include <string>

#include "playback/scene.h"

namespace playback {

std::string scene_svg(const scene& s);

// UTF-8 text as XML text, with &, <, > and quotes escaped; whatever XML does not take (a
// control byte, bytes that are not UTF-8) as the code page 437 glyphs of its bytes.
std::string markup_escaped(std::string_view text);

}  // namespace playback

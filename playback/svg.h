// One moment of the briefing as an SVG picture: the game's screen with text as text, and the
// notices that apply below it. Self-contained: no external font, image or style.
#pragma once

#include <string>

#include "playback/scene.h"

namespace playback {

std::string scene_svg(const scene& s);

// Characters of the game's code page as XML text, with &, <, > and quotes escaped.
std::string xml_text(std::string_view bytes);
// UTF-8 text with &, <, > and quotes escaped.
std::string markup_escaped(std::string_view text);

}  // namespace playback

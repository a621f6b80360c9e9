// The web page's own parts: its style, the elements it fills and the script that plays the
// briefing data (see html.h) in them.
#pragma once

namespace playback {

extern const char* const page_style;
extern const char* const page_body;
// Expects `studio` defined before it: true when the page follows the saves from its server.
extern const char* const page_script;

}  // namespace playback

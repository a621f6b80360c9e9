// The web page's own parts: its style, the elements it fills and the script that plays the
// briefing data (see html.h) in them.
#pragma once

namespace playback {

extern const char* const page_style;
extern const char* const page_body;
extern const char* const page_script;
// The studio's own: its editing controls, and the script that follows the saves from the server
// and posts the edits, after page_script.
extern const char* const studio_body;
extern const char* const studio_script;

}  // namespace playback

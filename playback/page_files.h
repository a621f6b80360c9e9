// The web page's own parts, built in from the files of playback/page/: its style (the studio's
// controls styled too), the elements it fills and the script that plays the briefing data (see
// html.h) in them.
#pragma once

namespace playback {

extern const char* const page_style;   // page.css
extern const char* const page_body;    // page.html
// state.js, moments.js (what a moment shows, in functions of the data alone) and controls.js
extern const char* const page_script;

}  // namespace playback

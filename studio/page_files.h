// The studio's own parts of the page, built in from the files of studio/page/: its editing
// controls, and the script that follows the saves from the server and posts the edits, after
// the player's.
#pragma once

namespace studio {

extern const char* const studio_body;  // studio.html
// following.js, edit_requests.js (the edits a gesture asks for, in functions of the data
// alone), gestures.js, editor.js (the editor that follows: its cursor, and clicks shown in it)
// and words.js
extern const char* const studio_script;

}  // namespace studio

// Line input with echo and editing at the cursor.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

// Enter ends the line (not echoed); Backspace or Left removes the last character and echoes
// backspace, blank, backspace; other keys without a character are ignored; every other
// character is stored and echoed while fewer than `limit` are held, later ones are dropped.
// The echo draws each character as its glyph, a bell or line feed included, so what stands on
// the screen is always the line held.
std::string read_line(screen& s, key_source& keys, int limit);

}  // namespace console

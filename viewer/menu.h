// The menu that leads to the three screen groups, another briefing or out of the program.
#pragma once

#include <string_view>

#include "console/screen.h"
#include "format/briefing_image.h"
#include "project_info.h"

namespace viewer {

// The author's credit, shown in the title bar and in the menu banner.
constexpr std::string_view credit = project::credit;

// Runs until "Another briefing" is picked; "Quit" throws program_end with status 1.
void run_menu(console::screen& s, console::key_source& keys, const format::briefing_image& image);

}  // namespace viewer

// The viewer's driver: the screen frame, then prompt, load and menu, over and over.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "format/briefing_image.h"
#include "viewer/program_end.h"

namespace viewer {

// Opens a file by name and returns it as an image, or nothing when it cannot be opened.
using file_opener = std::function<std::optional<format::briefing_image>(const std::string& name)>;

// The file opened for a typed name: the name with ".brf" appended. A name given on the command
// line that already ends in ".brf" (any case) is taken as it is.
std::string file_name_for(const std::string& name, bool from_command_line);

// Runs until the program ends and returns how it ends. `first_name` answers the first prompt.
program_end run_viewer(console::screen& s, console::key_source& keys, const file_opener& open,
                       const std::optional<std::string>& first_name);

}  // namespace viewer

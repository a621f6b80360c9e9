// The viewer's driver: the screen frame, then prompt, load and menu, over and over.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "viewer/program_end.h"

namespace viewer {

// Opens a file by name and returns all of its bytes, or nothing when it cannot be opened. The
// name is the one typed or given with ".brf" appended unless it ends in it (any case).
using file_opener = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;

// Runs until the program ends and returns how it ends. `first_name` answers the first prompt.
program_end run_viewer(console::screen& s, console::key_source& keys, const file_opener& open,
                       const std::optional<std::string>& first_name);

}  // namespace viewer

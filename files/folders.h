// A folder made aside and moved to its name, one side per system beside this header.
#pragma once

#include <string>

namespace files {

// What the folder holds is on the disk, and so is its name in its own folder.
void sync_folder(const std::string& folder);

// Moves the folder made aside to its name, unless something stands there by now (EEXIST).
bool move_folder_in(const std::string& aside, const std::string& folder);

}  // namespace files

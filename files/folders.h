// The steps of a set of new files that differ by system, one side per system beside this
// header: entries moved to their names, never over what stands there, and folders synced.
#pragma once

#include <string>

namespace files {

// What the folder holds is on the disk, and so is its name in its own folder.
void sync_folder(const std::string& folder);

// Moves `from` to `to` unless something stands there by now (EEXIST); `folder` tells whether
// it is a folder.
bool move_without_replacing(const std::string& from, const std::string& to, bool folder);

}  // namespace files

#include "files/folders.h"

#include <windows.h>

#include "system/windows_calls.h"

namespace files {

// A folder's entries are made durable by the file system's own journal: Windows syncs no folder.
void sync_folder(const std::string&) {}

// A folder moved without MOVEFILE_REPLACE_EXISTING never replaces what stands at its name.
bool move_folder_in(const std::string& aside, const std::string& folder) {
    return MoveFileExW(os::wide_name(aside).c_str(), os::wide_name(folder).c_str(), MOVEFILE_WRITE_THROUGH) ||
           os::failed_with_last_error();
}

}  // namespace files

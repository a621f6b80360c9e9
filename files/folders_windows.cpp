#include "files/folders.h"

#include <windows.h>

#include "system/windows_calls.h"

namespace files {

// A folder's entries are made durable by the file system's own journal: Windows syncs no folder.
void sync_folder(const std::string&) {}

// A move without MOVEFILE_REPLACE_EXISTING never replaces what stands at its name, file or
// folder.
bool move_without_replacing(const std::string& from, const std::string& to, bool) {
    return MoveFileExW(os::wide_name(from).c_str(), os::wide_name(to).c_str(), MOVEFILE_WRITE_THROUGH) ||
           os::failed_with_last_error();
}

}  // namespace files

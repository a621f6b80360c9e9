// The system's notices of files saved in a folder, for the POSIX watcher, which polls a file's
// status where a system gives none; one implementation per system that has them.
#pragma once

#include <string>

namespace os::folder_notices {

// A descriptor that becomes readable when a file in `folder` is saved; -1 when the system
// gives no notices there. Closed with close().
int open(const std::string& folder);

// Reads every notice waiting on `notices`: true when one of them is of the file `name`.
bool saved(int notices, const std::string& name);

}  // namespace os::folder_notices

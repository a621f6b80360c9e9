#include "files/folders.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "files/whole_files.h"

namespace files {

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool move_folder_in(const std::string& aside, const std::string& folder) {
    if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system that cannot rename without replacing: a rename replaces only an empty folder.
    if (entry_exists(folder)) {
        errno = EEXIST;
        return false;
    }
    return rename(aside.c_str(), folder.c_str()) == 0;
}

}  // namespace files

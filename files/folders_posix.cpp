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

// A file system that cannot rename without replacing makes do with a hard link for a file, and
// a rename, which replaces only an empty folder, for a folder.
bool move_without_replacing(const std::string& from, const std::string& to, bool folder) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (!folder) return link(from.c_str(), to.c_str()) == 0 && unlink(from.c_str()) == 0;
    if (entry_exists(to)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace files

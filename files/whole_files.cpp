#include "files/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace files {
namespace {

// Sets errno to EEXIST when `to` exists; hard links serve where the file system cannot rename
// without replacing.
bool move_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = errno;
            close(fd);
            errno = error;
            if (got < 0) return std::nullopt;
            return bytes;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

write_result write_new_file(const std::string& path, std::string_view bytes) {
    std::string temporary = path.substr(0, path.rfind('/') + 1) + ".new-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return {write_status::cannot_create, errno};
    const mode_t mask = umask(0);
    umask(mask);
    bool complete = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
    int error = complete ? 0 : errno;
    if (close(fd) != 0 && complete) {
        complete = false;
        error = errno;
    }
    if (!complete) {
        unlink(temporary.c_str());
        return {write_status::cannot_write, error};
    }
    if (move_without_replacing(temporary, path)) return {write_status::done, 0};
    error = errno;
    unlink(temporary.c_str());
    return {error == EEXIST ? write_status::exists : write_status::cannot_create, error};
}

}  // namespace files

namespace files {
namespace {

// Nothing, or a regular file: what -f may replace. Sets errno on a failure to look.
bool replaceable(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

}  // namespace

write_result write_replacing_file(const std::string& path, std::string_view bytes) {
    if (!replaceable(path)) return {write_status::exists, errno};
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::string temporary = folder + ".new-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return {write_status::cannot_create, errno};
    // The new file takes the permissions of the one it replaces, or the usual ones.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat old {};
    const mode_t mode = lstat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask;
    bool complete = fchmod(fd, mode) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
    int error = complete ? 0 : errno;
    if (close(fd) != 0 && complete) {
        complete = false;
        error = errno;
    }
    // Looked at again right before the move, which replaces a file in one step.
    if (complete && !replaceable(path)) {
        unlink(temporary.c_str());
        return {write_status::exists, errno};
    }
    if (!complete || rename(temporary.c_str(), path.c_str()) != 0) {
        if (complete) error = errno;
        unlink(temporary.c_str());
        return {complete ? write_status::cannot_create : write_status::cannot_write, error};
    }
    const int directory = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);  // the move itself reaches the disk
        close(directory);
    }
    return {write_status::done, 0};
}

}  // namespace files

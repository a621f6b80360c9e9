#include "files/replace_holding.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace files {

namespace {

constexpr auto open_in_flight = std::chrono::milliseconds(10);  // an open that found a file has cut it short by then

// Keeps the errno of what failed before.
void close_quietly(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
}

// Whether the open file holds exactly `expected`, read from its start into memory (a mapping
// could be cut short by the other program's save).
bool fd_holds(int fd, std::string_view expected) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != expected.size()) return false;
    std::vector<char> piece(1 << 16);
    std::size_t at = 0;
    for (;;) {
        const ssize_t got = pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return at == expected.size();
        const auto n = static_cast<std::size_t>(got);
        if (at + n > expected.size() || std::memcmp(piece.data(), expected.data() + at, n) != 0) return false;
        at += n;
    }
}

bool holds(const std::string& path, std::string_view expected) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool same = fd_holds(fd, expected);
    close(fd);
    return same;
}

void sync_folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The names of the extended attributes, listed by `list` into the buffer it is given.
template <typename lister>
std::vector<std::string> attribute_names(lister list) {
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size <= 0) return {};
        std::vector<char> names(static_cast<std::size_t>(size));
        const ssize_t got = list(names.data(), names.size());
        if (got < 0 && errno == ERANGE) continue;  // more came meanwhile
        if (got < 0) return {};
        std::vector<std::string> out;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += out.back().size() + 1) out.emplace_back(names.data() + at);
        return out;
    }
}

bool take_extended_attributes(int fd, const std::string& old_path) {
    const auto old_names = attribute_names([&](char* to, std::size_t n) { return llistxattr(old_path.c_str(), to, n); });
    bool all = true;
    // What the new file got from its folder (a default ACL, say) and the old one lacks goes.
    for (const auto& name : attribute_names([&](char* to, std::size_t n) { return flistxattr(fd, to, n); }))
        if (std::find(old_names.begin(), old_names.end(), name) == old_names.end() && fremovexattr(fd, name.c_str()) != 0)
            all = false;
    for (const auto& name : old_names) {
        const ssize_t size = lgetxattr(old_path.c_str(), name.c_str(), nullptr, 0);
        std::vector<char> value(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
        const ssize_t got = size < 0 ? -1 : lgetxattr(old_path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 || fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) all = false;
    }
    return all;
}

}  // namespace

bool take_attributes(int fd, const std::string& old_path) {
    struct stat old {};
    if (lstat(old_path.c_str(), &old) != 0) return false;
    struct stat now {};
    if (fstat(fd, &now) != 0) return false;
    int error = 0;
    // The owner first: a change of owner clears the set-user-ID bit that the mode then sets, and
    // the ACL last, since a mode set after it would change its mask.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) error = errno;
    if (fchmod(fd, old.st_mode & 07777) != 0 && error == 0) error = errno;
    if (!take_extended_attributes(fd, old_path) && error == 0) error = errno != 0 ? errno : EPERM;
    errno = error;
    return error == 0;
}

replaced move_over_holding(const std::string& fresh, const std::string& path, std::optional<std::string_view> expected) {
    struct stat st {};
    const bool there = lstat(path.c_str(), &st) == 0;
    if (!there && errno != ENOENT) return replaced::failed;
    if (there && !S_ISREG(st.st_mode)) {
        errno = EEXIST;
        return replaced::failed;
    }
    if (expected) {
        if (!there) return replaced::changed;
        // The two names swap in one step; then the file that stood at the path, now at `fresh`,
        // is what any save before the swap left. A save in place that found it just before the
        // swap may cut it short only a moment later, so it is looked at twice.
        if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            bool kept = holds(fresh, *expected);
            if (kept) {
                std::this_thread::sleep_for(open_in_flight);
                kept = holds(fresh, *expected);
            }
            if (kept) {
                unlink(fresh.c_str());
                sync_folder_of(path);
                return replaced::done;
            }
            // Swapped back; failing that, the other save moves over the new file all the same.
            if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0)
                rename(fresh.c_str(), path.c_str());
            sync_folder_of(path);
            return replaced::changed;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return replaced::failed;
        // A file system that cannot swap: looked at right before the rename.
        if (!holds(path, *expected)) return replaced::changed;
    }
    if (rename(fresh.c_str(), path.c_str()) != 0) return replaced::failed;
    sync_folder_of(path);
    return replaced::done;
}

replaced rewrite_holding(const std::string& path, std::string_view bytes, std::string_view expected, const std::string& aside) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return replaced::failed;
    if (!fd_holds(fd, expected)) {
        close(fd);
        return replaced::changed;
    }
    const auto put = [](int to, std::string_view what) {
        for (std::size_t done = 0; done < what.size();) {
            const ssize_t n = pwrite(to, what.data() + done, what.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    const int copy = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (copy < 0) {
        close_quietly(fd);
        return replaced::failed;
    }
    const bool copied = put(copy, expected) && fsync(copy) == 0;
    close_quietly(copy);
    sync_folder_of(aside);
    // Looked at again once the copy stands, right before the bytes go in.
    const bool still = copied && fd_holds(fd, expected);
    const bool written = still && put(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    close_quietly(fd);
    // A failure while the file was written leaves the copy: the only whole old bytes left.
    if (written || !still) {
        const int error = errno;
        unlink(aside.c_str());
        errno = error;
    }
    if (copied && !still) return replaced::changed;
    return written ? replaced::done : replaced::failed;
}

bool read_only(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (geteuid() == 0) return (st.st_mode & 0222) == 0;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

}  // namespace files

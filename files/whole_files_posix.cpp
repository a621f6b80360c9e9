// The POSIX side of whole files: mapped reads, unnamed new files named by a link at the end.
#include "files/whole_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "files/replace_holding.h"

namespace files {
namespace {

// Closes the descriptor, keeping the errno of what failed before.
void close_keeping_errno(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
}

// Reads to the end of the input into `bytes`, growing it as it goes.
bool read_to_end(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t used = 0;
    for (;;) {
        if (bytes.size() - used < (1 << 16)) bytes.resize(std::max<std::size_t>(2 * bytes.size(), 1 << 16));
        const ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    bytes.shrink_to_fit();
    return true;
}

// Sets errno to EEXIST when `to` exists; hard links serve where the file system cannot rename
// without replacing.
bool move_without_replacing(const std::string& from, const std::string& to, naming how) {
    if (how != naming::hard_link) {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    }
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

std::string temporary_beside(const std::string& path, const char* prefix) {
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string name = path.substr(0, path.rfind('/') + 1) + prefix;
    for (int k = 0; k < 6; ++k) name += letters[random() % (sizeof letters - 1)];
    return name;
}

namespace {

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

void file_bytes::release() {
    if (mapped_) munmap(const_cast<std::uint8_t*>(data_), size_);
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
    read_.clear();
}

void file_bytes::release_range(std::size_t from, std::size_t to) const {
    if (!mapped_) return;
    // Only the pages wholly inside: a page shared with bytes still in use stays.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t first = (from + page - 1) / page * page, last = std::min(to, size_) / page * page;
    if (first < last) madvise(const_cast<std::uint8_t*>(data_) + first, last - first, MADV_DONTNEED);
}

std::optional<file_bytes> read_whole_file(const std::string& path, bool regular_only) {
    // Without a writer a pipe would hold up the opening itself.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close_keeping_errno(fd);
        return std::nullopt;
    }
    const bool regular = S_ISREG(st.st_mode);
    if (regular_only && !regular) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    file_bytes file;
    // A regular file of no size may still have contents to read (as files of /proc do).
    if (regular && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* const at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            close(fd);
            file.data_ = static_cast<const std::uint8_t*>(at);
            file.size_ = size;
            file.mapped_ = true;
            // Never mapped a huge page at a time: one mapped for a reader would bring back the
            // pages around it that were let go of.
            madvise(at, size, MADV_NOHUGEPAGE);
            return file;
        }
        file.read_.reserve(size + 1);
    }
    if (!read_to_end(fd, file.read_)) {
        close_keeping_errno(fd);
        return std::nullopt;
    }
    close(fd);
    file.data_ = file.read_.data();
    file.size_ = file.read_.size();
    return file;
}

namespace {

bool same_contents_time(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::optional<file_bytes> read_into_memory(const std::string& path, bool& held_still) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat before {}, after {};
    if (fstat(fd, &before) != 0) {
        close_keeping_errno(fd);
        return std::nullopt;
    }
    if (!S_ISREG(before.st_mode)) {
        close(fd);
        errno = S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    file_bytes file;
    file.read_.reserve(static_cast<std::size_t>(before.st_size) + 1);
    const bool read = read_to_end(fd, file.read_);
    const bool looked = fstat(fd, &after) == 0;
    if (!read || !looked) {
        close_keeping_errno(fd);
        return std::nullopt;
    }
    close(fd);
    held_still = same_contents_time(before, after) && file.read_.size() == static_cast<std::size_t>(after.st_size);
    file.data_ = file.read_.data();
    file.size_ = file.read_.size();
    return file;
}

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool replaceable(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode)) return true;
    errno = EEXIST;
    return false;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

new_file::new_file(const std::string& path, replacing mode, naming how) : path_(path), mode_(mode), naming_(how) {
    if (mode_ == replacing::a_regular_file && !replaceable(path_)) {
        error_ = errno;
        return;
    }
    // Unnamed where the file system allows it, named through /proc at the end; else under a
    // temporary name beside the path.
    if (naming_ == naming::unnamed_first && entry_exists("/proc/self/fd"))
        fd_ = open(directory_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temporary_ = temporary_beside(path);
            fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
    }
    if (fd_ < 0) {
        error_ = errno;
        temporary_.clear();
        return;
    }
    // A new file has the mode open gives it (0666 less the umask, which is never changed here: it
    // belongs to the whole process, and other threads create files too); a replacing one takes
    // what the file it replaces has beside its bytes once it is whole.
    out_.emplace(fd_);
}

void new_file::abandon() {
    out_.reset();  // what was handed over is written first
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

write_result new_file::finish() {
    if (fd_ < 0)
        return {mode_ == replacing::a_regular_file && error_ == EEXIST ? write_status::exists : write_status::cannot_create,
                error_};
    const auto fail = [this] {
        failed_ = true;
        error_ = errno;
    };
    if (const int error = out_ ? out_->finish() : 0; error != 0) {
        failed_ = true;
        error_ = error;
    }
    struct stat old {};
    if (!failed_ && mode_ == replacing::a_regular_file && lstat(path_.c_str(), &old) == 0) {
        attributes_kept_ = take_attributes(fd_, path_);
        // An edit only goes by a new file that is the old one but for its bytes.
        if (!attributes_kept_ && expected_) {
            const int error = errno;
            abandon();
            return {write_status::cannot_create, error};
        }
    }
    if (!failed_ && fsync(fd_) != 0) fail();
    if (!failed_ && !temporary_.empty() && close(std::exchange(fd_, -1)) != 0) fail();
    if (failed_) {
        abandon();
        return {write_status::cannot_write, error_};
    }
    // A file that replaces gets a temporary name only now, so a kill while it was written
    // left nothing behind; it then moves over the old one.
    if (mode_ == replacing::a_regular_file && temporary_.empty() && !name_temporarily()) {
        const int error = errno;
        abandon();
        return {write_status::cannot_create, error};
    }
    return named_at_last();
}

bool new_file::name_new() {
    return temporary_.empty() ? name_unnamed(path_) : move_without_replacing(temporary_, path_, naming_);
}

// linkat through /proc needs no privilege, and fails when the name exists.
bool new_file::name_unnamed(const std::string& name) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// An unnamed file linked under a fresh hidden name beside the path.
bool new_file::name_temporarily() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_beside(path_);
        if (name_unnamed(name)) {
            temporary_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

namespace {

const char* shrunk_message = "";

extern "C" void on_shrunk_file(int) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, shrunk_message, std::strlen(shrunk_message));
    _exit(1);
}

}  // namespace

std::string error_text(int error) { return std::strerror(error); }

void end_when_a_mapped_file_shrinks(const char* message) {
    shrunk_message = message;
    struct sigaction action {};
    action.sa_handler = on_shrunk_file;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

std::optional<write_result> write_replacing_file_holding(const std::string& path, std::string_view bytes,
                                                         std::string_view expected, bool even_read_only) {
    if (!even_read_only && read_only(path)) return write_result{write_status::read_only, EACCES};
    // A file of several names (hard links), or one whose owner or attributes a new file cannot
    // have, is written into: a new file would part it from what it is.
    const auto in_place = [&]() -> std::optional<write_result> {
        switch (rewrite_holding(path, bytes, expected, temporary_beside(path, ".old-"))) {
            case replaced::done: return write_result{write_status::done, 0};
            case replaced::changed: return std::nullopt;
            case replaced::failed: break;
        }
        return write_result{write_status::cannot_write, errno};
    };
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) return in_place();
    new_file file(path, replacing::a_regular_file);
    file.replace_only_holding(expected);
    file.write(bytes);
    const write_result result = file.finish();
    if (file.found_changed()) return std::nullopt;
    if (!file.attributes_kept()) return in_place();
    return result;
}

}  // namespace files

// The Windows side of whole files: names as UTF-8 turned to the system's wide names, reads into
// memory, and a new file written under a temporary name beside its path, flushed to the disk
// and moved to its name in one step that replaces nothing (or, asked to, a regular file, by
// replace_holding). Errors are told as errno values, as on POSIX systems.
#include "files/whole_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "files/replace_holding.h"
#include "system/windows_calls.h"

namespace files {
namespace {

// FILE_ATTRIBUTE_REPARSE_POINT marks links and junctions, which count as something else.
std::optional<DWORD> attributes_of(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(os::wide_name(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

bool is_regular(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Sets errno to EEXIST when `to` exists; a hard link where the file system cannot move.
bool move_without_replacing(const std::string& from, const std::string& to, naming how) {
    const std::wstring source = os::wide_name(from), target = os::wide_name(to);
    if (how != naming::hard_link) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        return os::failed_with_last_error();
    }
    if (!CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) return os::failed_with_last_error();
    DeleteFileW(source.c_str());
    return true;
}

// Reads to the end of what the handle gives, growing `bytes` as it goes; false (errno set) when
// a read fails.
bool read_to_end(HANDLE handle, std::vector<std::uint8_t>& bytes) {
    std::size_t used = 0;
    for (;;) {
        if (bytes.size() - used < (1 << 16)) bytes.resize(std::max<std::size_t>(2 * bytes.size(), 1 << 16));
        DWORD got = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1 << 30));
        if (!ReadFile(handle, bytes.data() + used, asked, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's writer closed it: the end
            return os::failed_with_last_error();
        }
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    bytes.shrink_to_fit();
    return true;
}

// Opened so that others may go on reading, writing and renaming it; a folder opens too, to be
// told apart.
HANDLE open_to_read(const std::string& path) {
    const HANDLE handle = CreateFileW(os::wide_name(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) os::failed_with_last_error();
    return handle;
}

// What a file is, as a read looks at it: EISDIR for a folder, EINVAL for what is not on a disk
// when only a regular file will do.
std::optional<BY_HANDLE_FILE_INFORMATION> looked_at(HANDLE handle, bool regular_only) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        os::failed_with_last_error();
        return std::nullopt;
    }
    errno = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY                 ? EISDIR
            : regular_only && GetFileType(handle) != FILE_TYPE_DISK ? EINVAL
                                                                                   : 0;
    if (errno != 0) return std::nullopt;
    return information;
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& information) {
    return (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
}

// Closes the handle, keeping the errno of what failed before.
void close_keeping_errno(HANDLE handle) {
    const int error = errno;
    CloseHandle(handle);
    errno = error;
}

}  // namespace

// A fresh name in the folder of `path`, as "/" or "\" ends it.
std::string temporary_beside(const std::string& path, const char* prefix) {
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    const auto slash = path.find_last_of("/\\");
    std::string name = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + prefix;
    for (int k = 0; k < 6; ++k) name += letters[random() % (sizeof letters - 1)];
    return name;
}

void file_bytes::release() {
    data_ = nullptr;
    size_ = 0;
    read_.clear();
}

// Read, never mapped: a mapped file could be neither replaced nor deleted by another program (an
// editor saving it, say) for as long as it is mapped. The bytes read are the program's own.
void file_bytes::release_range(std::size_t, std::size_t) const {}

namespace {

const char* shrunk_message = nullptr;

}  // namespace

std::optional<file_bytes> read_whole_file(const std::string& path, bool regular_only) {
    const HANDLE handle = open_to_read(path);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto information = looked_at(handle, regular_only);
    file_bytes file;
    if (information) file.read_.reserve(static_cast<std::size_t>(size_of(*information)) + 1);
    if (!information || !read_to_end(handle, file.read_)) {
        close_keeping_errno(handle);
        return std::nullopt;
    }
    CloseHandle(handle);
    // Fewer bytes than the file held when it was opened: it was cut short while it was read, and
    // the program ends as a mapping of it would on a POSIX system.
    if (shrunk_message && file.read_.size() < size_of(*information)) {
        std::fputs(shrunk_message, stderr);
        std::fflush(stderr);
        _exit(1);
    }
    file.data_ = file.read_.data();
    file.size_ = file.read_.size();
    return file;
}

namespace {

bool same_contents_time(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return size_of(a) == size_of(b) && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

}  // namespace

std::optional<file_bytes> read_into_memory(const std::string& path, bool& held_still) {
    const HANDLE handle = open_to_read(path);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto before = looked_at(handle, true);
    file_bytes file;
    const bool read = before && read_to_end(handle, file.read_);
    const auto after = read ? looked_at(handle, true) : std::nullopt;
    if (!after) {
        close_keeping_errno(handle);
        return std::nullopt;
    }
    CloseHandle(handle);
    held_still = same_contents_time(*before, *after) && file.read_.size() == size_of(*after);
    file.data_ = file.read_.data();
    file.size_ = file.read_.size();
    return file;
}

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        const int put = _write(fd, bytes.data() + done, part);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool replaceable(const std::string& path) {
    const auto attributes = attributes_of(path);
    if (!attributes) return !os::failed_with_last_error() && errno == ENOENT;
    if (is_regular(*attributes)) return true;
    errno = EEXIST;
    return false;
}

bool entry_exists(const std::string& path) { return attributes_of(path).has_value(); }

new_file::new_file(const std::string& path, replacing mode, naming how) : path_(path), mode_(mode), naming_(how) {
    if (mode_ == replacing::a_regular_file && !replaceable(path_)) {
        error_ = errno;
        return;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary_ = temporary_beside(path);
        handle = CreateFileW(os::wide_name(temporary_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        os::failed_with_last_error();
        error_ = errno;
        temporary_.clear();
        return;
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
        error_ = errno;
        CloseHandle(handle);
        DeleteFileW(os::wide_name(std::exchange(temporary_, {})).c_str());
        return;
    }
    out_.emplace(fd_);
}

void new_file::abandon() {
    out_.reset();  // what was handed over is written first
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) DeleteFileW(os::wide_name(temporary_).c_str());
    temporary_.clear();
}

write_result new_file::finish() {
    if (fd_ < 0)
        return {mode_ == replacing::a_regular_file && error_ == EEXIST ? write_status::exists : write_status::cannot_create,
                error_};
    if (const int error = out_ ? out_->finish() : 0; error != 0) {
        failed_ = true;
        error_ = error;
    }
    out_.reset();
    const bool replaces = mode_ == replacing::a_regular_file && entry_exists(path_);
    if (!failed_ && replaces) attributes_kept_ = take_attributes(fd_, path_);
    if (!failed_ && !FlushFileBuffers(handle_of(fd_))) {
        os::failed_with_last_error();
        failed_ = true;
        error_ = errno;
    }
    if (_close(std::exchange(fd_, -1)) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    if (failed_) {
        abandon();
        return {write_status::cannot_write, error_};
    }
    // It has its name from the start: it moves over the old file, or to its name.
    return named_at_last();
}

bool new_file::name_new() { return move_without_replacing(temporary_, path_, naming_); }

std::optional<write_result> write_replacing_file_holding(const std::string& path, std::string_view bytes,
                                                         std::string_view expected, bool even_read_only) {
    if (!even_read_only && read_only(path)) return write_result{write_status::read_only, EACCES};
    // A file of several names (hard links) is written into: a new file would part it from them.
    const HANDLE handle = open_to_read(path);
    const auto information = handle != INVALID_HANDLE_VALUE ? looked_at(handle, true) : std::nullopt;
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (information && information->nNumberOfLinks > 1) {
        switch (rewrite_holding(path, bytes, expected, temporary_beside(path, ".old-"))) {
            case replaced::done: return write_result{write_status::done, 0};
            case replaced::changed: return std::nullopt;
            case replaced::failed: return write_result{write_status::cannot_write, errno};
        }
    }
    new_file file(path, replacing::a_regular_file);
    file.replace_only_holding(expected);
    file.write(bytes);
    const write_result result = file.finish();
    if (file.found_changed()) return std::nullopt;
    return result;
}

std::string error_text(int error) {
    if (error == EBUSY) return "it is open in another program";
    return std::strerror(error);
}

// Nothing is mapped here: a file cut short while it is read is read as far as it goes.
void end_when_a_mapped_file_shrinks(const char* message) { shrunk_message = message; }

}  // namespace files

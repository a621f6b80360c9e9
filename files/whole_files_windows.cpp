// The Windows side of whole files: names as UTF-8 turned to the system's wide names, reads
// into memory, and a new file written under a temporary name beside its path, flushed to the disk and
// moved to its name in one step that replaces nothing (or, asked to, a regular file). Errors are
// told as errno values, as on POSIX systems.
#include "files/whole_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "system/wide_names.h"

namespace files {
namespace {

struct system_error_as_errno {
    DWORD system;
    int error;
};

// The system's errors as the errno values the messages tell.
constexpr system_error_as_errno errno_of_system[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOENT},    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},       {ERROR_INVALID_DRIVE, ENOENT},     {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},       {ERROR_FILE_EXISTS, EEXIST},       {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_SHARING_VIOLATION, EBUSY},   {ERROR_LOCK_VIOLATION, EBUSY},     {ERROR_USER_MAPPED_FILE, EBUSY},
    {ERROR_DISK_FULL, ENOSPC},          {ERROR_HANDLE_DISK_FULL, ENOSPC},  {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},        {ERROR_DIRECTORY, ENOTDIR},        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},     {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},  {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
};

// Sets errno from the system's last error; false, for the caller to return.
bool failed() {
    const DWORD system = GetLastError();
    errno = EIO;
    for (const auto& e : errno_of_system)
        if (e.system == system) errno = e.error;
    return false;
}

// FILE_ATTRIBUTE_REPARSE_POINT marks links and junctions, which count as something else.
std::optional<DWORD> attributes_of(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(os::wide_name(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

bool is_regular(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// A fresh name in the folder of `path`, as "/" or "\" ends it.
std::string temporary_beside(const std::string& path) {
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    const auto slash = path.find_last_of("/\\");
    std::string name = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".new-";
    for (int k = 0; k < 6; ++k) name += letters[random() % (sizeof letters - 1)];
    return name;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Sets errno to EEXIST when `to` exists; a hard link where the file system cannot move.
bool move_without_replacing(const std::string& from, const std::string& to, naming how) {
    const std::wstring source = os::wide_name(from), target = os::wide_name(to);
    if (how != naming::hard_link) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        return failed();
    }
    if (!CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) return failed();
    DeleteFileW(source.c_str());
    return true;
}

}  // namespace

void file_bytes::release() {
    data_ = nullptr;
    size_ = 0;
    read_.clear();
}

// Read, never mapped: a mapped file could be neither replaced nor deleted by another program (an
// editor saving it, say) for as long as it is mapped. The bytes read are the program's own.
void file_bytes::release_range(std::size_t, std::size_t) const {}

std::optional<file_bytes> read_whole_file(const std::string& path, bool regular_only) {
    // Others may go on reading, writing and renaming it; a folder opens too, to be told apart.
    const HANDLE handle = CreateFileW(os::wide_name(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failed();
        return std::nullopt;
    }
    const auto fail = [handle](int error) -> std::optional<file_bytes> {
        CloseHandle(handle);
        errno = error;
        return std::nullopt;
    };
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        failed();
        return fail(errno);
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail(EISDIR);
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
    if (regular_only && !regular) return fail(EINVAL);
    file_bytes file;
    const auto size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    if (regular && size > 0) file.read_.reserve(static_cast<std::size_t>(size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (file.read_.size() - used < (1 << 16)) file.read_.resize(std::max<std::size_t>(2 * file.read_.size(), 1 << 16));
        DWORD got = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(file.read_.size() - used, 1 << 30));
        if (!ReadFile(handle, file.read_.data() + used, asked, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's writer closed it: the end
            failed();
            return fail(errno);
        }
        if (got == 0) break;
        used += got;
    }
    CloseHandle(handle);
    file.read_.resize(used);
    file.read_.shrink_to_fit();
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
    if (!attributes) return !failed() && errno == ENOENT;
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
        failed();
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

// Flushed to the disk and closed: it has its name from the start.
bool new_file::sync_and_close() {
    out_.reset();
    const bool flushed = FlushFileBuffers(handle_of(fd_)) || failed();
    const int error = errno;
    const bool closed = _close(std::exchange(fd_, -1)) == 0;
    if (!flushed) errno = error;
    return flushed && closed;
}

bool new_file::give_name() {
    return mode_ == replacing::a_regular_file ? move_over() : move_without_replacing(temporary_, path_, naming_);
}

// Looked at again right before the move, which replaces the file in one step and returns once
// the move is on the disk. A file another program holds open without letting it go is left
// whole, and told as EBUSY.
bool new_file::move_over() const {
    if (!replaceable(path_)) return false;
    const std::wstring target = os::wide_name(path_);
    if (MoveFileExW(os::wide_name(temporary_).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (GetLastError() != ERROR_ACCESS_DENIED) return failed();
    // A file held open is refused as access denied: opened to be deleted, it tells which.
    const HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        SetLastError(ERROR_ACCESS_DENIED);
    }
    return failed();
}

std::string error_text(int error) {
    if (error == EBUSY) return "it is open in another program";
    return std::strerror(error);
}

// Nothing is mapped here: a file cut short while it is read is read as far as it goes.
void end_when_a_mapped_file_shrinks(const char*) {}

}  // namespace files

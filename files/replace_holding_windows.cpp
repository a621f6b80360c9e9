// Replacing on Windows: ReplaceFileW moves the new file over the old and keeps the old one's
// attributes and security, the old one moving aside to be looked at; a file another program
// holds open is left whole and told as EBUSY. Windows cannot swap two files in one step, as
// POSIX systems can: a save another program makes within the replacing itself may be lost.
#include "files/replace_holding.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "files/whole_files.h"
#include "system/windows_calls.h"

namespace files {
namespace {

// The attributes a new file takes from the one it replaces.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Why a move over `path` was refused: a file held open is refused as access denied, and opened
// to be deleted it tells which.
bool refused(const std::wstring& path) {
    if (GetLastError() == ERROR_ACCESS_DENIED) {
        const HANDLE probe = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return os::failed_with_last_error();
        CloseHandle(probe);
        SetLastError(ERROR_ACCESS_DENIED);
    }
    return os::failed_with_last_error();
}

bool holds(const std::string& path, std::string_view expected) {
    const auto now = read_whole_file(path, true);
    return now && now->text() == expected;
}

// Every byte written to a file opened for writing, flushed to the disk.
bool write_flushed(HANDLE file, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD put = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        if (!WriteFile(file, bytes.data() + done, part, &put, nullptr)) return os::failed_with_last_error();
        done += put;
    }
    return FlushFileBuffers(file) || os::failed_with_last_error();
}

constexpr int replace_tries = 20;  // ... a fifth of a second or so, for another program's save to end

// ReplaceFileW, tried again while another program's save gets in its way (a file renamed over
// the path or away from it meanwhile). Where the old file went aside and the new one could not
// follow, the old one comes back first.
bool replace_file(const std::wstring& name, const std::wstring& new_name, const std::wstring& aside_name) {
    constexpr DWORD passing[] = {ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
                                 ERROR_UNABLE_TO_REMOVE_REPLACED, ERROR_FILE_NOT_FOUND, ERROR_ALREADY_EXISTS,
                                 ERROR_SHARING_VIOLATION};
    for (int attempt = 0; attempt < replace_tries; ++attempt) {
        if (attempt > 0) Sleep(10);
        if (ReplaceFileW(name.c_str(), new_name.c_str(), aside_name.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr))
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(aside_name.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
        SetLastError(error);
        if (std::find(std::begin(passing), std::end(passing), error) == std::end(passing)) return false;
    }
    return false;
}

}  // namespace

bool take_attributes(int fd, const std::string& old_path) {
    const DWORD old = GetFileAttributesW(os::wide_name(old_path).c_str());
    if (old == INVALID_FILE_ATTRIBUTES) return os::failed_with_last_error();
    FILE_BASIC_INFO basic{};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return os::failed_with_last_error();
    basic.FileAttributes = (basic.FileAttributes & ~kept_attributes) | (old & kept_attributes);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) || os::failed_with_last_error();
}

replaced move_over_holding(const std::string& fresh, const std::string& path, std::optional<std::string_view> expected) {
    const std::wstring new_name = os::wide_name(fresh), name = os::wide_name(path);
    if (!replaceable(path)) return replaced::failed;
    if (!entry_exists(path)) {
        if (MoveFileExW(new_name.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return replaced::done;
        os::failed_with_last_error();
        return replaced::failed;
    }
    const std::string aside = temporary_beside(path, ".old-");
    const std::wstring aside_name = os::wide_name(aside);
    if (!replace_file(name, new_name, aside_name)) {
        refused(name);
        return replaced::failed;
    }
    // What was replaced is looked at once the new file stands: a save made in between is seen,
    // and put back, the new file under its own name again.
    if (expected && !holds(aside, *expected)) {
        if (!ReplaceFileW(name.c_str(), aside_name.c_str(), new_name.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr))
            MoveFileExW(aside_name.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        return replaced::changed;
    }
    DeleteFileW(aside_name.c_str());
    return replaced::done;
}

replaced rewrite_holding(const std::string& path, std::string_view bytes, std::string_view expected,
                         const std::string& aside) {
    // Nobody else writes it meanwhile.
    const HANDLE file = CreateFileW(os::wide_name(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        refused(os::wide_name(path));
        return replaced::failed;
    }
    const auto done = [file](replaced how) {
        const int error = errno;
        CloseHandle(file);
        errno = error;
        return how;
    };
    if (!holds(path, expected)) return done(replaced::changed);
    const std::wstring aside_name = os::wide_name(aside);
    const HANDLE copy = CreateFileW(aside_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
        os::failed_with_last_error();
        return done(replaced::failed);
    }
    const bool copied = write_flushed(copy, expected);
    CloseHandle(copy);
    LARGE_INTEGER start{};
    const bool written = copied && SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && write_flushed(file, bytes) &&
                         (SetEndOfFile(file) || os::failed_with_last_error()) &&
                         (FlushFileBuffers(file) || os::failed_with_last_error());
    if (written || !copied) DeleteFileW(aside_name.c_str());
    return done(written ? replaced::done : replaced::failed);
}

bool read_only(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(os::wide_name(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace files

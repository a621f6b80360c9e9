/*
 * Turns Windows' last error into errno, and UTF-8 names into UTF-16. failed_with_last_error()
 * looks the error up in one table and returns false, so a caller can pass a failure on in a single
 * return statement. wide_name() converts in one call into a string that is large enough, then cuts
 * it to the length written.
 */
#include "system/windows_calls.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

namespace os {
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

}  // namespace

bool failed_with_last_error() {
    // Read before anything else, since a later system call may replace it.
    const DWORD system = GetLastError();
    errno = EIO;
    for (const auto& e : errno_of_system)
        if (e.system == system) errno = e.error;
    return false;
}

// A UTF-8 name never takes more UTF-16 units than it has bytes.
std::wstring wide_name(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), static_cast<int>(out.size()));
    // An empty name or a failed conversion gives length 0, and so an empty string.
    out.resize(static_cast<std::size_t>(std::max(length, 0)));
    return out;
}

}  // namespace os

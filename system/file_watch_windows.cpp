// On Windows the folder's change notifications wake the watcher, which then looks whether the
// file itself changed: a save in place and a new file renamed over it are both seen. Where a
// folder gives no notifications, the file is looked at ten times a second.
#include "system/file_watch.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "system/windows_calls.h"

namespace os {
namespace {

constexpr double poll_seconds = 0.1;  // how often a file without notifications is looked at

DWORD milliseconds(double seconds) { return static_cast<DWORD>(std::ceil(std::max(seconds, 0.0) * 1000)); }

struct file_status {
    bool valid = false;
    WIN32_FILE_ATTRIBUTE_DATA data{};

    bool operator==(const file_status& other) const {
        return valid == other.valid && data.nFileSizeHigh == other.data.nFileSizeHigh &&
               data.nFileSizeLow == other.data.nFileSizeLow &&
               CompareFileTime(&data.ftLastWriteTime, &other.data.ftLastWriteTime) == 0 &&
               CompareFileTime(&data.ftCreationTime, &other.data.ftCreationTime) == 0;
    }
};

file_status status_of(const std::wstring& path) {
    file_status s;
    s.valid = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &s.data) != 0;
    return s;
}

}  // namespace

struct file_watch::state {
    std::wstring path;
    HANDLE notices = INVALID_HANDLE_VALUE;  // INVALID_HANDLE_VALUE: polling
    file_status seen;

    bool changed() {
        const file_status now = status_of(path);
        const bool differs = now.valid && !(now == seen);
        seen = now;
        return differs;
    }
};

file_watch::file_watch(const std::string& path) : state_(std::make_unique<state>()) {
    const std::filesystem::path p(wide_name(path));
    state_->path = p.wstring();
    const std::wstring folder = p.has_parent_path() ? p.parent_path().wstring() : L".";
    state_->notices = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    state_->seen = status_of(state_->path);
}

file_watch::~file_watch() {
    if (state_->notices != INVALID_HANDLE_VALUE) FindCloseChangeNotification(state_->notices);
}

bool file_watch::wait(double seconds, bool or_input) {
    state& s = *state_;
    const bool notified = s.notices != INVALID_HANDLE_VALUE;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        HANDLE ends[2];
        DWORD count = 0;
        if (notified) ends[count++] = s.notices;
        const DWORD input = count;
        if (or_input) ends[count++] = GetStdHandle(STD_INPUT_HANDLE);
        const DWORD wait = milliseconds(notified ? left : std::min(left, poll_seconds));
        const DWORD woke = count == 0 ? (Sleep(wait), WAIT_TIMEOUT) : WaitForMultipleObjects(count, ends, FALSE, wait);
        if (woke == WAIT_FAILED) return false;
        if (notified && woke == WAIT_OBJECT_0) FindNextChangeNotification(s.notices);
        if ((!notified || woke == WAIT_OBJECT_0) && s.changed()) return true;
        if ((or_input && woke == WAIT_OBJECT_0 + input) || left <= 0) return false;
    }
}

}  // namespace os

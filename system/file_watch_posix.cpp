/*
 * Tells a caller that one file was saved, either from notices of its folder or by comparing the
 * file's status with the last one seen. The constructor settles which of the two the object uses,
 * and wait() follows it. Both go through the same poll, which can watch standard input as well.
 */
#include "system/file_watch.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "system/folder_notices.h"

namespace os {
namespace {

constexpr double poll_seconds = 0.1;  // how often a file without notices is looked at

// Rounded up, so that the last fraction is slept rather than spun through: 0.0004 s gives 1 ms,
// not 0. A time already past gives 0.
int milliseconds(double seconds) { return static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000)); }

bool same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// The folder's notices, so that a save by renaming is seen as well as one in place; a plain
// poll of the file's status where the system gives none.
struct file_watch::state {
    std::string path, name;
    int notices = -1;  // -1: polling
    struct stat seen {};
    bool seen_valid = false;

    bool polled_change() {
        struct stat now {};
        const bool valid = stat(path.c_str(), &now) == 0;
        // A file gone is no save, but it clears seen_valid, so its return counts as one even with
        // the same status.
        const bool changed = valid && (!seen_valid || !same(now, seen));
        seen = now, seen_valid = valid;
        return changed;
    }
};

file_watch::file_watch(const std::string& path) : state_(std::make_unique<state>()) {
    const std::filesystem::path p(path);
    state_->path = path;
    state_->name = p.filename().string();
    state_->notices = folder_notices::open(p.has_parent_path() ? p.parent_path().string() : ".");
    if (state_->notices < 0) state_->seen_valid = stat(path.c_str(), &state_->seen) == 0;
}

file_watch::~file_watch() {
    if (state_->notices >= 0) close(state_->notices);
}

bool file_watch::wait(double seconds, bool or_input) {
    state& s = *state_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        // poll skips a negative descriptor and leaves its revents 0, so an unused end can stay in
        // the array.
        auto ends = std::to_array<pollfd>({{s.notices, POLLIN, 0}, {or_input ? STDIN_FILENO : -1, POLLIN, 0}});
        const int ready = poll(ends.data(), ends.size(), milliseconds(s.notices >= 0 ? left : std::min(left, poll_seconds)));
        if (ready < 0) return false;
        if (s.notices < 0 && s.polled_change()) return true;
        if ((ends[0].revents & POLLIN) && folder_notices::saved(s.notices, s.name)) return true;
        // left was measured before the poll, so even a wait of 0 looks once. Notices of other
        // files lead round again with the time that remains.
        if (ends[1].revents != 0 || left <= 0) return false;
    }
}

}  // namespace os

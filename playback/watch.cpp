#include "playback/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace playback {

namespace {

constexpr double poll_seconds = 0.1;  // how often a file without inotify is looked at
constexpr std::uint32_t saves = IN_CLOSE_WRITE | IN_MOVED_TO;

int milliseconds(double seconds) { return static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000)); }

bool same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

file_watch::file_watch(const std::string& path) : path_(path) {
    const std::filesystem::path p(path);
    name_ = p.filename().string();
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0 && inotify_add_watch(inotify_, folder.c_str(), saves) < 0) {
        close(inotify_);
        inotify_ = -1;
    }
    if (inotify_ < 0) seen_valid_ = stat(path_.c_str(), &seen_) == 0;
}

file_watch::~file_watch() {
    if (inotify_ >= 0) close(inotify_);
}

bool file_watch::polled_change() {
    struct stat now {};
    const bool valid = stat(path_.c_str(), &now) == 0;
    const bool changed = valid && (!seen_valid_ || !same(now, seen_));
    seen_ = now, seen_valid_ = valid;
    return changed;
}

bool file_watch::wait(double seconds, int also) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        auto ends = std::to_array<pollfd>({{inotify_, POLLIN, 0}, {also, POLLIN, 0}});
        const int ready = poll(ends.data(), ends.size(), milliseconds(inotify_ >= 0 ? left : std::min(left, poll_seconds)));
        if (ready < 0) return false;  // a signal (a resize, say): the caller looks again
        if (inotify_ < 0 && polled_change()) return true;
        if (ends[0].revents & POLLIN) {
            alignas(inotify_event) char events[4096];
            bool saved = false;
            for (ssize_t got; (got = read(inotify_, events, sizeof events)) > 0;)
                for (ssize_t at = 0; at < got;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    if (e->len > 0 && name_ == e->name) saved = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            if (saved) return true;
        }
        if (ends[1].revents != 0 || left <= 0) return false;
    }
}

watched_briefing::watched_briefing(const std::string& path, std::function<reading()> read, played_file first)
    : watch_(path), read_(std::move(read)), current_(std::move(first)) {}

std::optional<briefing_follower::news> watched_briefing::wait(double seconds) {
    if (!watch_.wait(seconds, STDIN_FILENO)) return std::nullopt;
    reading r = read_();
    std::string problem = std::move(r.problem);
    if (r.file && r.file->timeline.pages.empty())
        problem = "the briefing has no pages";
    else if (r.file)
        current_ = std::move(*r.file);
    return news{&current_.mission, &current_.timeline, std::move(problem)};
}

}  // namespace playback

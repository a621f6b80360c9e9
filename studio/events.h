// What the pages follow: the briefing shown, whose version counts the saves seen, and the event
// streams that tell each page of every new version.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "studio/served.h"

namespace httplib {
struct Response;
}  // namespace httplib

namespace studio {

// What the studio shows: the latest briefing that played, and what the latest save said.
struct shown {
    long version = 0;  // counts the saves seen
    served briefing;
    std::vector<std::string> diagnostics;  // of the latest save, each from its FILE:LINE
    // What keeps the latest save from playing, on one line ("m.b:52:5: error: ..."); empty when
    // it played. Edits wait for it to be mended.
    std::string problem;
};

// The briefing shown, under the lock every request takes to look at it.
class shown_briefing {
public:
    // A save seen: what it said, what keeps it from playing, and its briefing where it played
    // (else the last one stays).
    void show(std::vector<std::string> diagnostics, std::string problem, std::optional<served> made);
    // `look` at what is shown, under the lock.
    template <class look_at>
    decltype(auto) look(look_at&& look) const {
        std::lock_guard lock(mutex_);
        return look(shown_);
    }
    void stop();
    bool stopping() const { return stopping_; }
    // The version shown once it is not `seen`, or after `wait` whatever it is; nothing once
    // stopped.
    std::optional<long> version_after(long seen, std::chrono::seconds wait);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    shown shown_;
    std::atomic<bool> stopping_{false};
};

// The answers to GET /events: one event a save, the first at once, the version the page is to
// show.
class event_streams {
public:
    void answer(httplib::Response& res, shown_briefing& shown);

private:
    std::atomic<int> open_{0};
};

}  // namespace studio

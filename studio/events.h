// What the pages follow: the briefing shown, whose version counts the saves seen, and the event
// streams that tell each page of every new version.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "studio/connections.h"
#include "studio/served.h"

namespace studio {

// What the studio shows: the latest briefing that played, and what the latest save said.
struct shown {
    long version = 0;  // counts the saves seen
    served briefing;
    std::vector<std::string> diagnostics;  // of the latest save, each from its FILE:LINE
    std::string read_from;  // etag_of the source bytes the latest save was read from ("" for a briefing file)
    // What keeps the latest save from playing, on one line ("m.b:52:5: error: ..."); empty when
    // it played. Edits wait for it to be mended.
    std::string problem;
    long shown_from = 0;  // the version from which the briefing has been shown
    // What changes the briefing shown before it into it, for the pages that still hold that one
    // (from its version on): made as it is shown, so that the one before need not be kept.
    std::string changes_from_before;
    long before_from = -1;  // none
    std::string pointed;  // where the editor's cursor points, as JSON for the page; "" before it does
    // Every save shown and every point told takes the next number: a stream is told of each
    // that came after those it has seen.
    long told = 0, shown_at = 0, pointed_at = -1;
};

// The briefing shown, under the lock every request takes to look at it.
class shown_briefing {
public:
    // Called after each save is shown, on the thread that showed it; set before any is.
    void on_show(std::function<void()> shown) { on_show_ = std::move(shown); }
    // A save seen: the bytes' etag_of (for a source), what it said, what keeps it from playing,
    // and its briefing where it played (else the last one stays).
    void show(std::string read_from, std::vector<std::string> diagnostics, std::string problem, std::optional<served> made);
    // Where the editor's cursor points (`where` JSON), told to the pages as a save is.
    void point(std::string where);
    // `look` at what is shown, under the lock.
    template <class look_at>
    decltype(auto) look(look_at&& look) const {
        std::lock_guard lock(mutex_);
        return look(shown_);
    }
    void stop() { stopping_ = true; }
    bool stopping() const { return stopping_; }

private:
    mutable std::mutex mutex_;
    shown shown_;
    std::function<void()> on_show_ = [] {};
    std::atomic<bool> stopping_{false};
};

// The answer to GET /events: a stream of one event a save, the first at once: the version the
// page is to show.
http_answer event_stream();

// The events due to a stream that has seen what was told up to `seen`: the version shown, when
// a save came after it, and where the cursor points, as an event "cursor", when that came
// after it ("" when neither did).
std::string event_due(const shown_briefing& shown, long& seen);

}  // namespace studio

#include "studio/session.h"

#include <new>
#include <optional>
#include <vector>

#include "system/heap.h"

namespace studio {

namespace {

constexpr double save_wait = 0.5;  // how often the watcher looks up from waiting

// One diagnostic a line, each told whole (its source line and caret too).
std::vector<std::string> told_apart(const std::string& told) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < told.size()) {
        // A new diagnostic begins at a line that does not start with a space.
        std::size_t end = told.find('\n', at);
        while (end != std::string::npos && end + 1 < told.size() && told[end + 1] == ' ') end = told.find('\n', end + 1);
        end = end == std::string::npos ? told.size() : end + 1;
        out.push_back(told.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace

void take(session& s, playback::reading r) {
    std::vector<std::string> diagnostics = told_apart(r.told);
    std::optional<served> made;
    if (r.file && !r.file->timeline.pages.empty()) {
        try {
            made = served_of(*r.file, std::move(r.source), r.words, s.options.ticks_per_second, s.options.title);
        } catch (const std::bad_alloc&) {
            diagnostics.push_back(s.options.title + ": out of memory\n");
        }
    } else if (r.file) {
        diagnostics.push_back(s.options.title + ": the briefing has no pages\n");
    }
    s.shown.show(std::move(diagnostics), std::move(made));
    // The briefing before and what making this one took go back to the system, so that each save
    // starts from the memory that the briefings shown hold.
    os::give_back_free_memory();
}

playback::reading read_now(session& s) {
    try {
        return s.read();
    } catch (const std::bad_alloc&) {
        playback::reading r;
        r.told = s.options.title + ": out of memory\n";
        return r;
    }
}

void follow(session& s, os::file_watch& watch) {
    while (!s.shown.stopping())
        if (watch.wait(save_wait)) take(s, read_now(s));
}

}  // namespace studio

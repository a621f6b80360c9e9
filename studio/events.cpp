/*
 * Keeps the state the pages follow and turns it into event-stream text. show and point change that
 * state under one lock and then call on_show_. event_due reads it under the same lock and compares
 * the numbers stamped from the shared counter told with the stream's own seen. A stream thus needs
 * one number to know what it has missed.
 */
#include "studio/events.h"

#include <new>

namespace studio {

void shown_briefing::show(std::string read_from, std::vector<std::string> diagnostics, std::string problem,
                          std::optional<served> made) {
    {
        std::lock_guard lock(mutex_);
        shown_.read_from = std::move(read_from);
        shown_.diagnostics = std::move(diagnostics);
        shown_.problem = std::move(problem);
        ++shown_.version;
        if (made) {
            // The changes must be made while the old briefing is still held, before the move below
            // replaces it. If one was shown from version 3, save 4 did not play and save 5 does,
            // before_from becomes 3 and shown_from 5.
            shown_.before_from = shown_.briefing.etag.empty() ? -1 : shown_.shown_from;
            try {
                shown_.changes_from_before = shown_.before_from < 0 ? "" : changes_between(shown_.briefing.held, made->held);
            } catch (const std::bad_alloc&) {
                shown_.before_from = -1;  // the pages that hold the briefing before get the whole one
                shown_.changes_from_before.clear();
            }
            shown_.briefing = std::move(*made);
            shown_.shown_from = shown_.version;
        }
        shown_.shown_at = ++shown_.told;
    }
    // Called once the lock is released: the mutex is not recursive, so a callback that looks at
    // the state under it would deadlock.
    on_show_();
}

void shown_briefing::point(std::string where) {
    {
        std::lock_guard lock(mutex_);
        shown_.pointed = std::move(where);
        shown_.pointed_at = ++shown_.told;
    }
    on_show_();
}

http_answer event_stream() {
    http_answer a;
    a.event_stream = true;
    a.content_type = "text/event-stream";
    a.headers = {{"Cache-Control", "no-store"}};
    return a;
}

std::string event_due(const shown_briefing& shown, long& seen) {
    return shown.look([&](const struct shown& s) {
        std::string due;
        // Several saves since seen give one event with the latest version. With seen 4, shown_at 5
        // and pointed_at 7, both events are due and seen becomes 7.
        if (s.shown_at > seen) due = "data: " + std::to_string(s.version) + "\n\n";
        if (s.pointed_at > seen) due += "event: cursor\ndata: " + s.pointed + "\n\n";
        seen = s.told;
        return due;
    });
}

}  // namespace studio

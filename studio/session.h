// One studio: the file it follows and edits, the briefing it shows, the edits made in it.
#pragma once

#include <functional>
#include <string>

#include "playback/watch.h"
#include "studio/events.h"
#include "studio/history.h"
#include "studio/server.h"
#include "system/file_watch.h"

namespace studio {

struct session {
    session(studio_options options, std::string path, std::function<playback::reading()> read, std::string token)
        : options(std::move(options)), path(std::move(path)), read(std::move(read)), token(std::move(token)) {}

    studio_options options;
    std::string path;  // the file each save changes
    std::function<playback::reading()> read;
    std::string token;
    std::string host;  // where it listens, "127.0.0.1:PORT"
    shown_briefing shown;
    guarded_history history;
};

// Shows what a reading gives. Made before the lock is taken, so that requests are answered
// meanwhile.
void take(session& s, playback::reading r);

// Reads the file at once after a write of our own, so that the answer carries the new ETag; the
// watcher sees the save too.
playback::reading read_now(session& s);

// Reads every save that `watch` sees until stopped. The watch is made before the studio's address
// is told, so that every save made once the user has it is seen.
void follow(session& s, os::file_watch& watch);

}  // namespace studio

// One studio: where its source stands, the briefing it shows, the edits made in it.
#pragma once

#include <functional>
#include <string>

#include "playback/watch.h"
#include "studio/events.h"
#include "studio/history.h"
#include "studio/server.h"
#include "studio/source_link.h"
#include "system/file_watch.h"

namespace studio {

struct session {
    session(studio_options options, std::string token) : options(std::move(options)), token(std::move(token)) {}

    studio_options options;
    std::string token;
    std::string host;  // where it listens, "127.0.0.1:PORT"
    source_link* link = nullptr;  // set before any request is answered
    bool replacing = false;  // an edit is with the link, not yet done; on the connection thread alone
    shown_briefing shown;
    guarded_history history;
};

// Shows what a reading gives. Made before the lock is taken, so that requests are answered
// meanwhile. `revision` names what was read where the bytes alone do not (an editor's
// document version): the ETag then starts with it.
void take(session& s, playback::reading r, const std::string& revision = {});

// The file on disk: each save shown, each edit written over the file while it still holds what
// the page was shown, then read at once so that the answer carries the new ETag. The file is
// watched from the link's making, before the studio's address is told, so that every save made
// once the user has it is seen.
class file_link : public source_link {
public:
    file_link(session& s, std::string path, std::function<playback::reading()> read)
        : session_(s), path_(std::move(path)), read_(std::move(read)), watch_(path_) {}
    void replace(const std::string& bytes, const std::string& expected, std::string_view why_not,
                 std::function<void(replaced)> done) override;
    bool reveal(const shown_thing&) override { return false; }
    // Reads every save until the session stops.
    void follow();

private:
    session& session_;
    std::string path_;
    std::function<playback::reading()> read_;
    os::file_watch watch_;

    playback::reading read_now();
    replaced written(const std::string& bytes, const std::string& expected, std::string_view why_not);
    bool shown_already();
};

}  // namespace studio

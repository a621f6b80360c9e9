// The studio: a briefing served to the browser on this machine only, followed as it is saved.
// HTTP on 127.0.0.1, every request carrying the token printed at the start; the page learns of
// each save through Server-Sent Events and shows it without a reload.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "playback/watch.h"

namespace studio {

struct studio_options {
    int port = 0;  // 0: a free port the system picks
    double ticks_per_second = playback::default_ticks_per_second;
    std::string title;  // the briefing's name, as the page shows it
    bool edits = false;  // played from a source, which the page may edit
    bool editor = false;  // the source is an editor's document, which shows what the page names
};

// A fresh random token: 32 hexadecimal digits from the system's random source.
std::string fresh_token();

struct session;
class connections;

// The connections that answer `s` from its routes, behind its admission rules; each change
// shown is told to the pages that follow.
std::unique_ptr<connections> connections_of(session& s);

// Listens on 127.0.0.1 at `port` (0: a free one) for `s`: its address with the token
// ("http://127.0.0.1:PORT/?token=TOKEN"), or "" with the error.
std::string listen_for(session& s, connections& c, int port, std::error_code& error);

// Serves until SIGINT or SIGTERM, then returns 0; 1 when it cannot listen (told on standard
// error). Its address, with the token, is the first line on standard output. `watched` is the
// file each save changes, `read` reads the briefing from it again.
int serve_studio(const studio_options& options, const std::string& watched, std::function<playback::reading()> read,
                 playback::reading first);

}  // namespace studio

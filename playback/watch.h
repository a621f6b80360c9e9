// Following a briefing's file while its author edits it: each save noticed, read again and
// played at once. Touches the file system; the shells use it.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "playback/player.h"
#include "playback/source_play.h"
#include "playback/timeline.h"

namespace playback {

// Tells when a file was saved. inotify on its folder, so that an editor that saves by renaming
// a new file over the old one is seen as well as one that writes in place; a plain poll of the
// file's status where inotify cannot be had.
class file_watch {
public:
    explicit file_watch(const std::string& path);
    ~file_watch();
    file_watch(const file_watch&) = delete;
    file_watch& operator=(const file_watch&) = delete;

    // Waits up to `seconds` for a save, or for input on the descriptor `also` (-1: none); true
    // when a save was seen.
    bool wait(double seconds, int also = -1);

private:
    bool polled_change();

    std::string path_, name_;
    int inotify_ = -1;  // -1: polling
    struct stat seen_{};
    bool seen_valid_ = false;
};

// A briefing read from its file: what the shell tells of it and what it plays.
struct reading {
    std::optional<played_file> file;  // nothing when it cannot be played
    std::string told;                 // for standard error: diagnostics, or the error's line
    std::string problem;              // the first thing that keeps it from playing, on one line
    std::string source;               // a source's bytes as read, which the studio's edits start from
    source_words words;
};

// The player's view of a watched file: each save read again by `read`. A save that cannot be
// played keeps the last briefing that could, and tells why.
class watched_briefing : public briefing_follower {
public:
    watched_briefing(const std::string& path, std::function<reading()> read, played_file first);
    std::optional<news> wait(double seconds) override;
    const played_file& current() const { return current_; }

private:
    file_watch watch_;
    std::function<reading()> read_;
    played_file current_;
};

}  // namespace playback

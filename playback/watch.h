// Following a briefing's file while its author edits it: each save noticed, read again and
// played at once. The shells use it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "playback/player.h"
#include "playback/source_play.h"
#include "playback/timeline.h"
#include "system/file_watch.h"

namespace playback {

// A briefing read from its file: what the shell tells of it and what it plays.
struct reading {
    std::optional<played_file> file;  // nothing when it cannot be played
    std::string told;                 // for standard error: diagnostics, or the error's line
    std::string problem;              // the first thing that keeps it from playing, on one line
    std::string source;               // a source's bytes as read, which the studio's edits start from
    source_words words;
};

// A source's bytes played, as `shown` names it in what is told: its diagnostics as drevolt tells
// them, the first error as the problem. Throws format::unreadable_file as play_source does.
reading reading_of_source(std::string source, const std::string& shown);

// The player's view of a watched file: each save read again by `read`. A save that cannot be
// played keeps the last briefing that could, and tells why.
class watched_briefing : public briefing_follower {
public:
    watched_briefing(const std::string& path, std::function<reading()> read, played_file first);
    std::optional<news> wait(double seconds) override;
    const played_file& current() const { return current_; }

private:
    os::file_watch watch_;
    std::function<reading()> read_;
    played_file current_;
};

}  // namespace playback

// What the studio serves of a briefing that played, made whole before any lock is taken.
#pragma once

#include <array>
#include <string>

#include "format/text_panels.h"
#include "playback/source_play.h"

namespace studio {

struct served {
    std::string timeline_json;  // exactly what --json prints
    std::string etag;
    std::string page;           // the studio page
    std::size_t script_at = 0;  // where its own script's tag stands, which each answer gives a nonce
    std::string data;           // what the page plays
    std::string source;         // the source's bytes it was played from, where edits start
    std::string words;          // its tags' and texts' words in source form, as JSON
    std::array<format::panel, format::panel_count> panels{};  // by format::panel_index
};

// The briefing of `f` as served, played from `source` (empty for a briefing file) whose words
// are `words`.
served served_of(const playback::played_file& f, std::string source, const playback::source_words& words,
                 double ticks_per_second, const std::string& title);

}  // namespace studio

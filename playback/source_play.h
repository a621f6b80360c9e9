// A briefing played from its source: read and checked in memory as drevolt reads it, laid out
// as the file drevolt would write and read back from those bytes, so that it plays exactly as
// that file does; each command keeps the line the source gave it on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/diagnostics.h"
#include "playback/timeline.h"

namespace playback {

// A name ending in ".b", in any case, names a source; anything else a briefing file.
bool is_source_name(std::string_view name);

// The tags' and the texts' words as the source gives them (carets kept, a text's lines parted by
// newlines): what an edit of them starts from.
struct source_words {
    std::vector<std::string> tags, texts;
};

struct played_source {
    std::optional<played_file> file;  // nothing when the source has an error
    // Located, in the order drevolt tells them: the warnings, or those met before the error and
    // the error with its notes.
    std::vector<assembler::diagnostic> diagnostics;
    source_words words;
};

// `raw`: the source's bytes as the file holds them; `name`: the source as the user named it,
// which the timeline keeps for its commands' places. Throws format::unreadable_file when the
// assembled bytes cannot be read back (as a file of them could not).
played_source play_source(std::string_view raw, const std::string& name);

}  // namespace playback

// Edits of a briefing source as its author would make them by hand: source bytes and an edit
// in, the new source bytes or a refusal out. Only the numbers or lines an edit names change;
// every other byte (spacing, indentation, what follows :efile, CR LF line ends, a last line
// without a newline) stays. Every edit is read back: the new source must read to the old mission
// with exactly that change, or the edit is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assembler/diagnostics.h"

namespace edit {

// Pages count from 1, a page's commands from 0 in source order, tags from 0 and texts from 1,
// as the commands count them.

// Every command of the page at or after time `from` moves `by` ticks.
struct shift_commands {
    long page, from, by;
};
// One command's time.
struct time_command {
    long page, index, time;
};
// The map position of a command that places a tag.
struct move_tag {
    long page, index, x, y;
};
// A command replaced by one in source form ("zoom=0 64 64").
struct set_command {
    long page, index;
    std::string command;
};
// A command in source form before command `index` (or after the last, at the page's count),
// indented as its neighbours.
struct insert_command {
    long page, index;
    std::string command;
};
struct delete_command {
    long page, index;
};
// A tag's line or a text's paragraph in source form (carets as in the source; a newline in a
// text parts its lines).
struct tag_words {
    long tag;
    std::string words;
};
struct text_words {
    long text;
    std::string words;
};

using any_edit = std::variant<shift_commands, time_command, move_tag, set_command, insert_command, delete_command, tag_words, text_words>;

// A refusal says why in one line; when the source, the command given or the edited source fails
// to read, `diagnostics` are the reader's, located in what failed.
struct refusal {
    enum class failed { nothing, source, command, result };
    std::string reason;
    failed reading = failed::nothing;
    std::vector<assembler::diagnostic> diagnostics{};
};

struct edited {
    std::string source;
};

using outcome = std::variant<edited, refusal>;

outcome apply(std::string_view source, const any_edit& edit);

// The error that a source which does not read stops at; nullptr for any other refusal.
const assembler::diagnostic* source_error(const refusal& why);

}  // namespace edit

// The records a number of a command names, in the few words the editor shows beside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "format/mission.h"
#include "lsp/analysis.h"

namespace lsp {

// Whether `value` names a record of the mission, and which (an index into its list).
std::optional<std::size_t> record_index(const format::mission& m, format::record kind, format::word value);
// "object 4", "tag 0", "text 2".
std::string record_label(format::record kind, format::word value);
// How a line end that a caret kept in a text is shown.
constexpr std::string_view line_end_mark = "\u21b5";
// What the record is called: an object's name, a tag's words, a text's first characters (a
// line end as line_end_mark); "missing" when there is none.
std::string record_name(const format::mission& m, format::record kind, format::word value);
// How records of a kind count, for a message: "objects 0 to 3", "texts 1 to 9", "no tags".
std::string record_range(const format::mission& m, format::record kind);
// Where the record stands in the source as read, or assembler::nowhere.
std::size_t definition_of(const analysis& a, format::record kind, format::word value);
// The time of the command whose keyword stands on the line holding `at`, if one does.
const reference* command_time_on_line(const analysis& a, std::size_t at);

// The record defined where `at` stands: an object block, a tag line, a text paragraph (from
// its key's line on); kind none where there is none.
struct named_record {
    format::record kind = format::record::none;
    format::word value = 0;
};
named_record record_defined_at(const analysis& a, std::size_t at);

// "2.2 s": ticks as seconds at the game's rate.
std::string seconds(long ticks);
std::string rate();  // "18.2"

}  // namespace lsp

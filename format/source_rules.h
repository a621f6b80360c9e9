// The rules of the briefing source that both the assembler and debrief rely on: how much one
// read of a line takes, how long a text may grow, and the caret pass that turns a text's raw
// lines into characters and highlights. debrief's text layout is the inverse of these.
#pragma once

#include <cstddef>
#include <string_view>

#include "format/mission.h"

namespace format {

// A tag is the rest of its line, read 255 bytes less one: at most 254 characters. A line
// longer than that leaves the rest, newline included, for the next read.
constexpr std::size_t tag_line_read = 255;
constexpr std::size_t tag_limit = tag_line_read - 1;
// With its line end, at most 253 characters fit on a tag's line: a tag of 254 leaves the line
// end to be read as the next key. This is the limit the pages and the messages state.
constexpr std::size_t tag_line_limit = tag_limit - 1;

// A text line is read 254 bytes less one at a time: 253 characters, its newline included, so
// a line holds at most 252 characters before its newline to be read whole.
constexpr std::size_t text_line_read = 254;
constexpr std::size_t text_piece = text_line_read - 1;
constexpr std::size_t text_line_limit = text_piece - 1;

// A text's raw lines are joined without a separator, newlines kept for the caret pass; they
// stay below 1024 characters, and a line that would reach it is dropped with the rest. At most
// 1023 characters gathered, line ends included, is the limit the pages and the messages state.
constexpr std::size_t text_capacity = 1024;
constexpr std::size_t text_raw_limit = text_capacity - 1;

// The caret pass over a text's raw lines: one pass over position i of a text that shrinks as
// characters are deleted. A newline at i goes, then a caret at i goes and flips `highlighted`,
// and whatever then stands at i stays with the state as its highlight, even a second caret or a
// newline. The state carries from one text to the next.
text caret_pass(std::string_view raw, bool& highlighted);
// The same into `out`, whose memory it reuses; `last_flip`, when given, learns where in `raw`
// the last caret that flipped the state stands (raw.size() when none did).
void caret_pass(std::string_view raw, bool& highlighted, text& out, std::size_t* last_flip = nullptr);

// The caret pass keeps a caret or a newline only right after a caret that flips the state.
constexpr bool kept_only_after_flip(char c) { return c == '^' || c == '\n'; }

// The source is read as DOS text: byte 13 is dropped everywhere and byte 26 (Ctrl-Z) ends the
// input, so no source can hold either.
constexpr char carriage_return = 13;
constexpr char end_of_input = 26;
constexpr bool dropped_from_source(unsigned char c) { return c == carriage_return || c == end_of_input; }

// Whether a paragraph can carry a text of these characters and highlight bytes, the highlight
// `before` it (the state the texts before it leave): no more characters than a text's raw lines
// hold, every highlight byte 0 or 1, no character a source cannot hold, and a flip before every
// caret and newline character.
bool carriable(std::string_view chars, std::string_view highlight, bool before);

// A line with no character from 33 to 126 is blank: it ends a text.
constexpr bool is_visible(unsigned char c) { return c >= 33 && c <= 126; }

}  // namespace format

// The briefing source in memory and the five reading operations the section parsers pull from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "format/briefing_format.h"

namespace assembler {

// The source after the DOS text rules (byte 13 dropped, byte 26 ends the input) and a read
// position. `at_end` turns true once a read has run past the last byte, not when it reaches it.
struct source {
    // Keeps a view of `raw` when it needs no cleaning, so `raw` must outlive the source.
    explicit source(std::string_view raw);
    // `text` may point into `storage`, which a copy or a move would leave behind.
    source(const source&) = delete;
    source& operator=(const source&) = delete;

    std::string storage;  // holds the cleaned bytes when the raw ones held a byte 13
    std::string_view text;
    std::size_t position = 0;
    bool at_end = false;
};

// Up to a newline, '=' or the end, which it consumes; keeps only letters, digits, ':' and '_'.
std::string read_keyword(source& in);
// Skips to a digit or '-' (across lines), takes it and the digits behind it, consumes the
// first non-digit. The digits count modulo 65536, read as a signed 16-bit value; a lone '-' is
// 0 and the end of the input gives -1.
format::word read_number(source& in);
// The rest of the line, keeping only characters 32 to 126; consumes the newline.
std::string read_value(source& in);
// At most limit - 1 characters, up to and including a newline, unchanged; nothing when the
// input ends before any character is read.
std::optional<std::string_view> read_line(source& in, std::size_t limit);
// No character from 33 to 126.
bool is_blank(std::string_view text);

}  // namespace assembler

// The briefing source in memory and the five reading operations the section parsers pull from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/briefing_format.h"

namespace assembler {

// Hears now and then that the bytes of the raw source from `from` up to `to` will not be read
// again, so that their owner may let their memory go.
using consumed_bytes = std::function<void(std::size_t from, std::size_t to)>;

// What a read throws once the reader was asked to give up (see `source::stop`).
struct read_stopped {};

constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

// The source after the DOS text rules (byte 13 dropped, byte 26 ends the input) and a read
// position. `at_end` turns true once a read has run past the last byte, not when it reaches it.
struct source {
    // Keeps a view of `raw` when it needs no cleaning, so `raw` must outlive the source.
    explicit source(std::string_view raw, consumed_bytes consumed = {});
    // Another reader of the same cleaned bytes, from `from` on, telling the same owner what it is
    // done with (from more than one thread, then); `cleaned` must outlive it.
    source(const source& cleaned, std::size_t from, const std::atomic<bool>* stop);
    // `text` may point into `storage`, which a copy or a move would leave behind.
    source(const source&) = delete;
    source& operator=(const source&) = delete;

    std::string storage;  // holds the cleaned bytes when the raw ones held a byte 13
    std::string_view text;
    std::size_t position = 0;
    bool at_end = false;
    consumed_bytes consumed;   // none when the cleaned bytes are a copy
    std::size_t released = 0;  // where what `consumed` heard ends
    // Set: a read throws read_stopped soon after it turns true.
    const std::atomic<bool>* stop = nullptr;
    // A section read in pieces ends a piece before the first record at or past this place.
    std::size_t piece_end = no_limit;
};

// Up to a newline, '=' or the end, which it consumes; keeps only letters, digits, ':' and '_'.
std::string read_keyword(source& in);
// Skips to a digit or '-' (across lines), takes it and the digits behind it, consumes the
// first non-digit. The digits count modulo 65536, read as a signed 16-bit value; a lone '-' is
// 0 and the end of the input gives -1.
format::word read_number(source& in);
// Where the numbers that reads from `from` on take stand, as read_number finds them: up to
// `count` of them, those starting before `until`, none past the end of the input.
std::vector<std::size_t> number_starts(const source& cleaned, std::size_t from, int count,
                                       std::size_t until = no_limit);
// A number as read_number reads it, with what the source wrote: where it begins (its '-' or
// first digit; the input's size at its end) and how large it was before it was cut to 16 bits.
struct written_number {
    format::word value;
    std::size_t at;
    bool negative;
    std::uint32_t magnitude;  // at most UINT32_MAX, however many digits
};
written_number read_written_number(source& in);
// The rest of the line, keeping only characters 32 to 126; consumes the newline.
std::string read_value(source& in);
// At most limit - 1 characters, up to and including a newline, unchanged; nothing when the
// input ends before any character is read.
std::optional<std::string_view> read_line(source& in, std::size_t limit);
// No character from 33 to 126.
bool is_blank(std::string_view text);
// A character read_keyword keeps: a letter, a digit, ':' or '_'.
bool is_keyword_char(char c);

}  // namespace assembler

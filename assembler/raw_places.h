// Where each byte of a source as read (byte 13 dropped, nothing from byte 26 on, as `source`
// reads it) stands among the raw bytes it was read from, and back: what an editor shows and
// what the diagnostics and the source map count are these two.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace assembler {

class raw_places {
public:
    explicit raw_places(std::string_view raw);
    // The raw place of the byte at `at` as read.
    std::size_t raw_of(std::size_t at) const;
    // The raw place right after the byte before `at` (0 for the first): a range that begins or
    // ends there keeps a line's byte 13 with the line end it belongs to.
    std::size_t raw_after_byte_before(std::size_t at) const { return at == 0 ? 0 : raw_of(at - 1) + 1; }
    // The place as read of the raw byte at `raw_at` (of the byte after it, for a dropped one).
    std::size_t read_of(std::size_t raw_at) const;

private:
    std::vector<std::size_t> dropped_;  // the raw place of each byte 13 dropped
};

}  // namespace assembler

// Reads bytes, little-endian words and runs of bytes from a file held in memory. Every read
// stays inside the bytes: whatever lies outside reads as zero.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format/briefing_format.h"

namespace format {

struct byte_reader {
    std::span<const std::uint8_t> bytes;

    offset size() const { return static_cast<offset>(bytes.size()); }
    std::uint8_t byte(offset at) const {
        return at >= 0 && at < size() ? bytes[static_cast<std::size_t>(at)] : 0;
    }
    word word_at(offset at) const {  // low byte first, byte by byte
        return static_cast<word>(byte(at) | (byte(at + 1) << 8));
    }
    // `count` bytes from `from`; the part outside reads as zero bytes.
    std::string run(offset from, offset count) const {
        std::string out(static_cast<std::size_t>(std::max<offset>(count, 0)), '\0');
        const offset first = std::clamp<offset>(from, 0, size());
        const offset last = std::clamp<offset>(from + std::max<offset>(count, 0), 0, size());
        if (first < last)
            std::copy(bytes.begin() + first, bytes.begin() + last, out.begin() + (first - from));
        return out;
    }
    // The bytes of [from, from + count) clipped to what lies inside.
    std::string_view view(offset from, offset count) const {
        const offset first = std::clamp<offset>(from, 0, size());
        const offset last = std::clamp<offset>(from + std::max<offset>(count, 0), first, size());
        return {reinterpret_cast<const char*>(bytes.data()) + first, static_cast<std::size_t>(last - first)};
    }
    // Whether every byte of [from, from + count) inside the bytes is zero.
    bool zeros(offset from, offset count) const {
        const auto v = view(from, count);
        return std::all_of(v.begin(), v.end(), [](char c) { return c == 0; });
    }
    // Where `mark` first occurs at or after `from`, wholly inside; -1 when it does not.
    offset find(offset from, std::span<const std::uint8_t> mark) const {
        const offset start = std::clamp<offset>(from, 0, size());
        const auto found = std::search(bytes.begin() + start, bytes.end(), mark.begin(), mark.end());
        return found == bytes.end() ? -1 : found - bytes.begin();
    }
};

}  // namespace format

#include "format/source_rules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace format {

text caret_pass(std::string_view raw, bool& highlighted) {
    text out;
    caret_pass(raw, highlighted, out);
    return out;
}

namespace {

// The first newline or caret at or after `from`, else raw.size(): eight bytes at a time, since
// the runs between them are short (a word or two).
std::size_t next_newline_or_caret(std::string_view raw, std::size_t from) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= raw.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, raw.data() + at, 8);
            // The lowest byte flagged is a true match; bytes above it may be false ones.
            const std::uint64_t found = has_zero(word ^ (ones * '\n')) | has_zero(word ^ (ones * '^'));
            if (found) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
        }
    }
    while (at < raw.size() && raw[at] != '\n' && raw[at] != '^') ++at;
    return at;
}

}  // namespace

void caret_pass(std::string_view raw, bool& highlighted, text& out, std::size_t* last_flip) {
    out.flip_after = false;
    if (last_flip) *last_flip = raw.size();
    out.chars.resize(raw.size());
    out.highlight.resize(raw.size());
    std::size_t kept = 0;
    for (std::size_t r = 0; r < raw.size();) {
        // A run without newlines and carets is kept as it stands, in the current state.
        const std::size_t run_end = next_newline_or_caret(raw, r);
        if (run_end > r) {
            raw.copy(out.chars.data() + kept, run_end - r, r);
            std::memset(out.highlight.data() + kept, highlighted ? 1 : 0, run_end - r);
            kept += run_end - r;
            r = run_end;
            continue;
        }
        if (raw[r] == '\n') ++r;
        if (r < raw.size() && raw[r] == '^') {
            if (last_flip) *last_flip = r;
            ++r;
            highlighted = !highlighted;
            if (r == raw.size()) out.flip_after = true;
        }
        if (r == raw.size()) break;
        out.chars[kept] = raw[r++];
        out.highlight[kept++] = highlighted ? 1 : 0;
    }
    out.chars.resize(kept);
    out.highlight.resize(kept);
}

namespace {

constexpr std::uint64_t byte_ones = 0x0101010101010101u, byte_highs = 0x8080808080808080u;

// Whether one of the eight bytes of `w` is `b`.
constexpr bool holds_byte(std::uint64_t w, unsigned char b) {
    const std::uint64_t x = w ^ (byte_ones * b);
    return ((x - byte_ones) & ~x & byte_highs) != 0;
}

}  // namespace

// Texts are most of a file and most are carriable: eight characters are looked at together
// while none is one of the four that ask anything and every highlight byte is 0 or 1, one at a
// time (without branches) where one is.
bool carriable(std::string_view chars, std::string_view highlight, bool before) {
    if (chars.size() > text_raw_limit || highlight.size() != chars.size()) return false;
    const auto bit = [](bool b) { return static_cast<unsigned>(b); };
    unsigned bad = 0;
    auto previous = static_cast<unsigned char>(before);
    const auto one_by_one = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto c = static_cast<unsigned char>(chars[i]);
            const auto h = static_cast<unsigned char>(highlight[i]);
            bad |= bit(h > 1) | bit(dropped_from_source(c)) |
                   (bit(kept_only_after_flip(static_cast<char>(c))) & bit(h == previous));
            previous = h;
        }
    };
    std::size_t i = 0;
    for (; i + 8 <= chars.size(); i += 8) {
        std::uint64_t c, h;
        std::memcpy(&c, chars.data() + i, 8);
        std::memcpy(&h, highlight.data() + i, 8);
        if ((h & ~byte_ones) == 0 && !holds_byte(c, '^') && !holds_byte(c, '\n') &&
            !holds_byte(c, carriage_return) && !holds_byte(c, end_of_input)) {
            previous = static_cast<unsigned char>(highlight[i + 7]);
            continue;
        }
        one_by_one(i, i + 8);
    }
    one_by_one(i, chars.size());
    return bad == 0;
}

}  // namespace format

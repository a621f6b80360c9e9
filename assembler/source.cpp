#include "assembler/source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "format/source_rules.h"

namespace assembler {
namespace {

using format::carriage_return;

// Character classes by byte value. Bytes are taken unsigned: 128 to 255 are ordinary bytes
// that are never letters, digits or printable characters.
enum : std::uint8_t {
    digit = 1,
    keyword_char = 2,  // letters, digits, ':' and '_'
    printable = 4,     // 32 to 126
    ends_keyword = 8,  // newline and '='
    ends_line = 16,
};

constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 32; c <= 126; ++c) table[c] |= printable;
    for (int c = '0'; c <= '9'; ++c) table[c] |= digit | keyword_char;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] |= keyword_char;
    for (int c = 'a'; c <= 'z'; ++c) table[c] |= keyword_char;
    table[':'] |= keyword_char;
    table['_'] |= keyword_char;
    table['='] |= ends_keyword;
    table['\n'] |= ends_keyword | ends_line;
    return table;
}();

// Reads up to the first byte of class `stop`, consuming it, or to the end of the input;
// returns the bytes read before it that are of class `keep`. Works on the bytes in place, since
// it is the scanner's hot path: mostly the kept bytes stand together (a key behind its indent),
// and are copied at once.
std::string read_until(source& in, std::uint8_t stop, std::uint8_t keep) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.text.data()) + in.position;
    const auto* const end = reinterpret_cast<const unsigned char*>(in.text.data()) + in.text.size();
    const auto* first = begin;
    while (first != end && !(classes[*first] & (stop | keep))) ++first;
    const auto* at = first;
    std::uint8_t kept_classes = keep;
    for (; at != end && !(classes[*at] & stop); ++at) kept_classes &= classes[*at];
    in.position += static_cast<std::size_t>(at - begin);
    if (at == end)
        in.at_end = true;  // the read ran past the last byte
    else
        ++in.position;
    if (kept_classes & keep) return std::string(first, at);
    std::string kept;
    kept.reserve(static_cast<std::size_t>(at - first));
    for (const auto* c = first; c != at; ++c)
        if (classes[*c] & keep) kept += static_cast<char>(*c);
    return kept;
}

// Tells the source's owner, a quarter megabyte at a time, that what lies behind the reads is
// done with, and gives up there when asked to. Called as a read begins: the views earlier reads
// returned are no longer in use.
void note_progress(source& in) {
    constexpr std::size_t step = 1 << 18;
    if (in.position < in.released + step) return;
    if (in.stop && in.stop->load(std::memory_order_relaxed)) throw read_stopped{};
    if (in.consumed) in.consumed(in.released, in.position);
    in.released = in.position;
}

}  // namespace

source::source(std::string_view raw, consumed_bytes on_consumed) {
    const std::size_t raw_size = raw.size();
    raw = raw.substr(0, std::min(raw.find(format::end_of_input), raw.size()));
    if (raw.find(carriage_return) == std::string_view::npos) {
        text = raw;
        consumed = std::move(on_consumed);
        return;
    }
    storage.resize(raw.size());
    storage.erase(std::remove_copy(raw.begin(), raw.end(), storage.begin(), carriage_return),
                  storage.end());
    text = storage;
    if (on_consumed) on_consumed(0, raw_size);  // the cleaned copy is all that is read
}

source::source(const source& cleaned, std::size_t from, const std::atomic<bool>* stop_when)
    : text(cleaned.text), position(from), consumed(cleaned.consumed), released(from), stop(stop_when) {}

std::string read_keyword(source& in) {
    note_progress(in);
    return read_until(in, ends_keyword, keyword_char);
}

format::word read_number(source& in) { return read_written_number(in).value; }

written_number read_written_number(source& in) {
    note_progress(in);
    // Over the bytes in place: skip to a digit or '-', then take the digits behind it.
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.text.data());
    const auto* const end = begin + in.text.size();
    const auto* at = begin + in.position;
    while (at != end && !(classes[*at] & digit) && *at != '-') ++at;
    if (at == end) {
        in.position = in.text.size();
        in.at_end = true;
        return {-1, in.text.size(), true, 1};
    }
    const std::size_t starts = static_cast<std::size_t>(at - begin);
    const bool negative = *at == '-';
    std::uint32_t value = negative ? 0 : static_cast<std::uint32_t>(*at - '0');
    std::uint64_t magnitude = value;
    for (++at; at != end && (classes[*at] & digit); ++at) {
        const auto d = static_cast<std::uint32_t>(*at - '0');
        value = (value * 10 + d) % 65536;
        magnitude = std::min<std::uint64_t>(magnitude * 10 + d, UINT32_MAX);
    }
    if (at == end)
        in.at_end = true;  // the digits ran to the last byte: the read ran past it
    else
        ++at;  // the first non-digit is consumed
    in.position = static_cast<std::size_t>(at - begin);
    return {static_cast<format::word>(static_cast<std::uint16_t>(negative ? 0u - value : value)), starts, negative,
            static_cast<std::uint32_t>(magnitude)};
}

std::vector<std::size_t> number_starts(const source& cleaned, std::size_t from, int count, std::size_t until) {
    source probe(cleaned, from, nullptr);
    probe.consumed = {};  // a probe frees nothing
    std::vector<std::size_t> starts;
    for (int k = 0; k < count; ++k) {
        const std::size_t start = probe.text.find_first_of("0123456789-", probe.position);
        if (start == std::string_view::npos || start >= until) break;
        starts.push_back(start);
        read_number(probe);
    }
    return starts;
}

std::string read_value(source& in) {
    note_progress(in);
    return read_until(in, ends_line, printable);
}

std::optional<std::string_view> read_line(source& in, std::size_t limit) {
    note_progress(in);
    const std::size_t start = in.position;
    if (limit <= 1) return in.text.substr(start, 0);
    const std::size_t left = in.text.size() - start;
    const std::size_t window = std::min(limit - 1, left);
    const void* const newline = std::memchr(in.text.data() + start, '\n', window);
    if (newline) {
        in.position = static_cast<std::size_t>(static_cast<const char*>(newline) - in.text.data()) + 1;
    } else {
        in.position = start + window;
        // Short of the limit the read runs past the last byte.
        if (window < limit - 1) in.at_end = true;
        if (window == 0) return std::nullopt;
    }
    return in.text.substr(start, in.position - start);
}

bool is_keyword_char(char c) { return classes[static_cast<unsigned char>(c)] & keyword_char; }

bool is_blank(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return format::is_visible(static_cast<unsigned char>(c)); });
}

}  // namespace assembler

#include "assembler/source.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace assembler {
namespace {

constexpr char carriage_return = 13;
constexpr char end_of_file_mark = 26;  // Ctrl-Z ends a DOS text file
constexpr int end_of_input = -1;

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

bool is_digit(int c) { return c != end_of_input && (classes[static_cast<std::size_t>(c)] & digit); }

int next(source& in) {
    if (in.position < in.text.size())
        return static_cast<unsigned char>(in.text[in.position++]);
    in.at_end = true;
    return end_of_input;
}

// Reads up to the first byte of class `stop`, consuming it, or to the end of the input;
// returns the bytes read before it that are of class `keep`. Works on the bytes in place, since
// it is the scanner's hot path: mostly every byte is kept and the text is copied at once.
std::string read_until(source& in, std::uint8_t stop, std::uint8_t keep) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.text.data()) + in.position;
    const auto* const end = reinterpret_cast<const unsigned char*>(in.text.data()) + in.text.size();
    const auto* at = begin;
    std::uint8_t kept_classes = keep;
    for (; at != end && !(classes[*at] & stop); ++at) kept_classes &= classes[*at];
    in.position += static_cast<std::size_t>(at - begin);
    if (at == end)
        in.at_end = true;  // the read ran past the last byte
    else
        ++in.position;
    if (kept_classes & keep) return std::string(begin, at);
    std::string kept;
    std::copy_if(begin, at, std::back_inserter(kept), [&](unsigned char c) { return classes[c] & keep; });
    return kept;
}

}  // namespace

source::source(std::string_view raw) {
    raw = raw.substr(0, std::min(raw.find(end_of_file_mark), raw.size()));
    if (raw.find(carriage_return) == std::string_view::npos) {
        text = raw;
        return;
    }
    storage.resize(raw.size());
    storage.erase(std::remove_copy(raw.begin(), raw.end(), storage.begin(), carriage_return),
                  storage.end());
    text = storage;
}

std::string read_keyword(source& in) {
    return read_until(in, ends_keyword, keyword_char);
}

format::word read_number(source& in) {
    int c = next(in);
    while (c != end_of_input && !is_digit(c) && c != '-') c = next(in);
    if (c == end_of_input) return -1;
    const bool negative = c == '-';
    std::uint32_t value = negative ? 0 : static_cast<std::uint32_t>(c - '0');
    for (c = next(in); is_digit(c); c = next(in))
        value = (value * 10 + static_cast<std::uint32_t>(c - '0')) % 65536;
    return static_cast<format::word>(static_cast<std::uint16_t>(negative ? 0u - value : value));
}

std::string read_value(source& in) {
    return read_until(in, ends_line, printable);
}

std::optional<std::string_view> read_line(source& in, std::size_t limit) {
    const std::size_t start = in.position;
    for (std::size_t count = 0; count + 1 < limit; ++count) {
        const int c = next(in);
        if (c == end_of_input && count == 0) return std::nullopt;
        if (c == end_of_input || c == '\n') break;
    }
    return in.text.substr(start, in.position - start);
}

bool is_blank(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 33 && b <= 126;
    });
}

}  // namespace assembler

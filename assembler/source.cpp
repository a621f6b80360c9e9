#include "source.h"

#include <algorithm>
#include <cstdint>

namespace assembler {
namespace {

constexpr char carriage_return = 13;
constexpr char end_of_file_mark = 26;  // Ctrl-Z ends a DOS text file
constexpr int end_of_input = -1;

// Bytes are compared unsigned: 128 to 255 are ordinary bytes that are never letters, digits
// or printable characters.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_keyword_char(int c) { return is_letter(c) || is_digit(c) || c == ':' || c == '_'; }
bool is_printable(int c) { return c >= 32 && c <= 126; }

int next(source& in) {
    if (in.position < in.text.size())
        return static_cast<unsigned char>(in.text[in.position++]);
    in.at_end = true;
    return end_of_input;
}

}  // namespace

source load_source(std::string_view raw) {
    source in;
    raw = raw.substr(0, std::min(raw.find(end_of_file_mark), raw.size()));
    if (raw.find(carriage_return) == std::string_view::npos) {
        in.text = raw;
        return in;
    }
    in.storage.reserve(raw.size());
    std::copy_if(raw.begin(), raw.end(), std::back_inserter(in.storage),
                 [](char c) { return c != carriage_return; });
    in.text = in.storage;
    return in;
}

std::string read_keyword(source& in) {
    std::string keyword;
    for (int c = next(in); c != end_of_input && c != '\n' && c != '='; c = next(in))
        if (is_keyword_char(c)) keyword.push_back(static_cast<char>(c));
    return keyword;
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
    std::string value;
    for (int c = next(in); c != end_of_input && c != '\n'; c = next(in))
        if (is_printable(c)) value.push_back(static_cast<char>(c));
    return value;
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

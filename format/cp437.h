// The PC's code page 437: every byte has a glyph, control bytes included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace format {

// The glyph of each byte as a Unicode code point. Bytes 0 and 255 draw as blanks.
extern const std::array<char32_t, 256> cp437;

// The byte whose glyph is `code_point`, for typed characters beyond ASCII; nothing when the
// code page has no such glyph. ASCII maps to itself.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// Appends a code point (below U+10000, as every glyph of the code page is) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace format

/*
 * Checks the code page 437 table in both directions: byte to glyph at chosen spots, glyph back to
 * byte for everything outside ASCII, and typed characters to a byte or to nothing.
 */
#include <gtest/gtest.h>

#include <set>

#include "format/cp437.h"

namespace {

using format::cp437;
using format::cp437_byte;

TEST(cp437, glyphs_of_control_ascii_and_high_bytes) {
    const std::pair<int, char32_t> spots[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x08, U'◘'}, {0x0A, U'◙'}, {0x0D, U'♪'},
        {0x1B, U'←'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
        {0x9E, U'₧'}, {0xB0, U'░'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'},
        {0xE3, U'π'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (auto [byte, glyph] : spots) EXPECT_EQ(cp437[byte], glyph) << "byte " << byte;
}

TEST(cp437, every_glyph_beyond_ascii_maps_back_to_its_byte) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cp437[static_cast<std::size_t>(byte)];
        // ASCII glyphs are skipped because bytes 0x00 and 0x20 both draw a space, so that glyph
        // cannot map back to both.
        if (glyph < 0x80) continue;
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice, byte " << byte;
        EXPECT_EQ(cp437_byte(glyph), byte);
    }
    // 256 - 95 - 1 = 160 distinct glyphs.
    EXPECT_EQ(seen.size(), 256u - 95u - 1u) << "only the printable ASCII and byte 0 draw as ASCII";
}

TEST(cp437, typed_characters) {
    EXPECT_EQ(cp437_byte(U'a'), 'a');
    EXPECT_EQ(cp437_byte(U'\x1b'), 27);
    EXPECT_EQ(cp437_byte(U'é'), 0x82);
    EXPECT_EQ(cp437_byte(U'€'), std::nullopt);
    // U+0100 has a zero low byte, so a lookup that cut the character to 8 bits would wrongly find
    // byte 0.
    EXPECT_EQ(cp437_byte(U'Ā'), std::nullopt);
    EXPECT_EQ(cp437_byte(U'\U0001F600'), std::nullopt);
}

}  // namespace

// Typed characters as keys, alike in every terminal backend; each backend's keys without a
// character in console_terminal_posix_test.cpp and console_terminal_windows_test.cpp.
#include <gtest/gtest.h>

#include "console/terminal.h"

namespace {

using console::key_code;

TEST(terminal_keys, characters) {
    // Characters beyond ASCII give their code page 437 byte, such as 0x82 for é. A line feed
    // counts as Enter and 127 as Backspace, so either form of those keys yields one code.
    const std::pair<char32_t, key_code> table[] = {
        {U'\r', 13}, {U'\n', 13}, {127, 8},    {8, 8},      {27, 27},     {9, 9},
        {U'a', 'a'}, {U' ', ' '}, {3, 3},      {U'é', 0x82}, {U'░', 0xB0}, {U'\u00A0', 0xFF},
    };
    for (auto [character, code] : table)
        EXPECT_EQ(console::key_for_character(character), code) << "character " << int(character);
    for (char32_t dropped : {char32_t{0}, U'€', U'\U0001F600'})
        EXPECT_EQ(console::key_for_character(dropped), std::nullopt) << int(dropped);
}

}  // namespace

// Key codes as the screens expect them: a key with a character is that character; a key
// without one is its PC scan code × 256.
#pragma once

#include <cstdint>

namespace console {

using key_code = std::uint16_t;  // scan code × 256 + character

constexpr key_code key_enter = 13;
constexpr key_code key_escape = 27;
constexpr key_code key_backspace = 8;
constexpr key_code key_up = 0x4800;
constexpr key_code key_left = 0x4B00;
constexpr key_code key_right = 0x4D00;
constexpr key_code key_down = 0x5000;
constexpr key_code key_home = 0x4700;
constexpr key_code key_end = 0x4F00;
constexpr key_code key_page_up = 0x4900;
constexpr key_code key_page_down = 0x5100;
// Not a key: the display changed size, told only by a source asked to tell it. No PC key has
// this scan code.
constexpr key_code key_resize = 0xFF00;

}  // namespace console

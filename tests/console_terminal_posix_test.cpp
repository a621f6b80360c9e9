// The ncurses backend's keys without a character, as PC scan codes.
#include <gtest/gtest.h>

#include "console/terminal.h"

#include <curses.h>  // for the KEY_ codes only; nothing here opens a terminal

namespace {

using console::key_code;

TEST(terminal_keys, function_keys_give_pc_scan_codes) {
    // Every key the backend maps, with the PC keyboard's scan code (high byte) for it.
    const std::pair<int, key_code> table[] = {
        {KEY_UP, 0x4800},    {KEY_LEFT, 0x4B00},  {KEY_RIGHT, 0x4D00}, {KEY_DOWN, 0x5000},
        {KEY_HOME, 0x4700},  {KEY_END, 0x4F00},   {KEY_PPAGE, 0x4900}, {KEY_NPAGE, 0x5100},
        {KEY_IC, 0x5200},    {KEY_DC, 0x5300},    {KEY_A1, 0x4700},    {KEY_A3, 0x4900},
        {KEY_B2, 0x4C00},    {KEY_C1, 0x4F00},    {KEY_C3, 0x5100},    {KEY_F(1), 0x3B00},
        {KEY_F(2), 0x3C00},  {KEY_F(3), 0x3D00},  {KEY_F(4), 0x3E00},  {KEY_F(5), 0x3F00},
        {KEY_F(6), 0x4000},  {KEY_F(7), 0x4100},  {KEY_F(8), 0x4200},  {KEY_F(9), 0x4300},
        {KEY_F(10), 0x4400}, {KEY_F(11), 0x8500}, {KEY_F(12), 0x8600}, {KEY_BTAB, 0x0F00},
        {KEY_ENTER, 13},     {KEY_BACKSPACE, 8},
    };
    for (auto [curses_key, code] : table)
        EXPECT_EQ(console::key_for_function_key(curses_key), code) << "curses key " << curses_key;
    for (int unknown : {KEY_MOUSE, KEY_F(40), KEY_SRESET, 0})
        EXPECT_EQ(console::key_for_function_key(unknown), std::nullopt) << unknown;
}

}  // namespace

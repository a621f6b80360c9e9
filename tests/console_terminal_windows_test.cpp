// The Windows console backend's keys without a character, as PC scan codes; and the keys with
// one that Wine's console sends without it.
#include <gtest/gtest.h>

#include <windows.h>

#include "console/terminal.h"

namespace {

using console::key_code;

TEST(terminal_keys, virtual_keys_give_pc_scan_codes) {
    const std::pair<int, key_code> table[] = {
        {VK_UP, 0x4800},     {VK_LEFT, 0x4B00},  {VK_RIGHT, 0x4D00}, {VK_DOWN, 0x5000},  {VK_HOME, 0x4700},
        {VK_END, 0x4F00},    {VK_PRIOR, 0x4900}, {VK_NEXT, 0x5100},  {VK_INSERT, 0x5200}, {VK_DELETE, 0x5300},
        {VK_CLEAR, 0x4C00},  {VK_F1, 0x3B00},    {VK_F2, 0x3C00},    {VK_F3, 0x3D00},    {VK_F4, 0x3E00},
        {VK_F5, 0x3F00},     {VK_F6, 0x4000},    {VK_F7, 0x4100},    {VK_F8, 0x4200},    {VK_F9, 0x4300},
        {VK_F10, 0x4400},    {VK_F11, 0x8500},   {VK_F12, 0x8600},   {VK_ESCAPE, 27},    {VK_RETURN, 13},
        {VK_BACK, 8},        {VK_TAB, 9},
    };
    for (auto [virtual_key, code] : table)
        EXPECT_EQ(console::key_for_function_key(virtual_key), code) << "virtual key " << virtual_key;
    for (int unknown : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_F24, 0})
        EXPECT_EQ(console::key_for_function_key(unknown), std::nullopt) << unknown;
}

}  // namespace

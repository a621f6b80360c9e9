// Whole-screen text dumps for the viewer's golden screens: the characters of every row, then
// the colour of every cell, then where the cursor stands.
#pragma once

#include <string>

#include "console/screen.h"

namespace viewer_test {

// Colour codes of a cell in a dump: '.' grey on black, 'B' grey on blue, 'g' green on black,
// 'G' green on blue, '?' anything else. Trailing blanks and '.' are left off each row.
inline char colour_code(const console::cell& c) {
    if (c.fg == console::light_grey && c.bg == console::black) return '.';
    if (c.fg == console::light_grey && c.bg == console::blue) return 'B';
    if (c.fg == console::green && c.bg == console::black) return 'g';
    if (c.fg == console::green && c.bg == console::blue) return 'G';
    return '?';
}

inline std::string trimmed(std::string row, char blank) {
    while (!row.empty() && row.back() == blank) row.pop_back();
    return row;
}

inline std::string dump(const console::screen& s) {
    std::string text, colours;
    for (int row = 1; row <= console::rows; ++row) {
        std::string t, c;
        for (int column = 1; column <= console::columns; ++column) {
            const auto& cell = s.at(column, row);
            t.push_back(cell.ch >= 32 && cell.ch < 127 ? static_cast<char>(cell.ch) : '?');
            c.push_back(colour_code(cell));
        }
        text += "|" + trimmed(t, ' ') + "\n";
        colours += "|" + trimmed(c, '.') + "\n";
    }
    return text + "colours:\n" + colours + "cursor: " + std::to_string(s.left + s.x - 1) + "," +
           std::to_string(s.top + s.y - 1) + (s.cursor_visible ? " shown" : " hidden") + "\n";
}

}  // namespace viewer_test

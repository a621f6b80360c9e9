/*
 * Carries out the console operations on a grid of cells, without touching a terminal. Cursor
 * positions count from 1 inside the current window, and drawing adds the window's left and top to
 * reach a cell, so output stays within the window. Colours set earlier apply to whatever is drawn
 * or cleared later.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace console {

namespace {

int window_width(const screen& s) { return s.right - s.left + 1; }
int window_height(const screen& s) { return s.bottom - s.top + 1; }

cell blank(const screen& s) { return cell{' ', s.fg, s.bg}; }

// Takes screen coordinates, not window ones, both ends included.
void fill(screen& s, int column_from, int column_to, int row) {
    for (int column = column_from; column <= column_to; ++column) s.at(column, row) = blank(s);
}

// A line feed on the last row moves the window's contents up, not the whole screen's.
void scroll_up(screen& s) {
    // Going from the top down copies each row before it is overwritten; a window of one row skips
    // the loop and is only blanked.
    for (int row = s.top; row < s.bottom; ++row)
        std::copy_n(&s.at(s.left, row + 1), window_width(s), &s.at(s.left, row));
    fill(s, s.left, s.right, s.bottom);
}

}  // namespace

// The members are initialised in declaration order, so cells, right and bottom can rely on the
// clamped width and height.
screen::screen(screen_size size)
    : width(std::max(size.width, 1)),
      height(std::max(size.height, 1)),
      cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      right(width),
      bottom(height) {}

void set_window(screen& s, int left, int top, int right, int bottom) {
    // A rectangle that is empty or leaves the screen is refused, as a move outside is.
    if (left < 1 || top < 1 || right > s.width || bottom > s.height || left > right || top > bottom)
        return;
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    // The old cursor might lie outside the new window, so it must start over.
    s.x = 1;
    s.y = 1;
}

void clear_window(screen& s) {
    for (int row = s.top; row <= s.bottom; ++row) fill(s, s.left, s.right, row);
    s.x = 1;
    s.y = 1;
}

void go_to(screen& s, int column, int row) {
    if (column < 1 || column > window_width(s) || row < 1 || row > window_height(s)) return;
    s.x = column;
    s.y = row;
}

// With the window's top left at (1, 2) and the cursor at (5, 3), this blanks screen row 4 from
// column 5; the cursor stays.
void clear_to_end_of_row(screen& s) { fill(s, s.left + s.x - 1, s.right, s.top + s.y - 1); }

void set_text_colour(screen& s, std::uint8_t colour) { s.fg = colour & 0x0F; }
void set_background(screen& s, std::uint8_t colour) { s.bg = colour & 0x07; }
void show_cursor(screen& s) { s.cursor_visible = true; }
void hide_cursor(screen& s) { s.cursor_visible = false; }

void put_glyph(screen& s, std::uint8_t byte) {
    s.at(s.left + s.x - 1, s.top + s.y - 1) = cell{byte, s.fg, s.bg};
    // Text past the last column stays on the same row, so long lines overwrite their start.
    s.x = s.x == window_width(s) ? 1 : s.x + 1;
}

void write(screen& s, std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
            case '\n':
                if (s.y < window_height(s))
                    ++s.y;
                else
                    scroll_up(s);
                break;
            case '\r': s.x = 1; break;
            case '\b':
                if (s.x > 1) --s.x;
                break;
            case '\a': ++s.bells; break;
            default: put_glyph(s, byte);
        }
    }
}

void print(screen& s, const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, ended on every path.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // The length leaves out the terminating zero: 255 characters still fit, 256 take the vector.
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        write(s, std::string_view(small, static_cast<std::size_t>(length)));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    write(s, std::string_view(large.data(), static_cast<std::size_t>(length)));
}

key_code get_key(screen& s, key_source& keys) {
    const key_code key = keys.read_key(s);
    // 0x1C0D gives 13, while 0x4800 has a zero low byte and is returned whole.
    const key_code character = key & 0xFF;
    return character != 0 ? character : key;
}

void wait_key(screen& s, key_source& keys) { keys.read_key(s); }

}  // namespace console

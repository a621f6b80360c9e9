// A text screen as plain cells, 80 × 25 unless made larger, with the console operations the
// viewer's screens draw through. Pure: the terminal backend reads the cells, tests read them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace console {

// The size of the PC's text screen, which every screen has unless it is made otherwise.
constexpr int columns = 80;
constexpr int rows = 25;

struct screen_size {
    int width = columns, height = rows;
    bool operator==(const screen_size&) const = default;
};

enum colour : std::uint8_t { black = 0, blue = 1, green = 2, light_grey = 7 };

struct cell {
    std::uint8_t ch = ' ';  // a byte, drawn as its code page 437 glyph
    std::uint8_t fg = light_grey;
    std::uint8_t bg = black;
    bool operator==(const cell&) const = default;
};

// Screen coordinates are 1-based; the cursor is relative to the current window. The size is
// fixed when the screen is made (at least 1 × 1); a screen of another size is a new screen.
struct screen {
    explicit screen(screen_size size = {});

    int width, height;
    std::vector<cell> cells;  // row by row
    int left = 1, top = 1, right, bottom;  // the current window, the whole screen at first
    int x = 1, y = 1;                      // the cursor, from (1, 1)
    std::uint8_t fg = light_grey, bg = black;
    bool cursor_visible = true;
    int bells = 0;  // bells rung so far; the backend sounds the new ones

    screen_size size() const { return {width, height}; }
    cell& at(int column, int row) { return cells[index(column, row)]; }
    const cell& at(int column, int row) const { return cells[index(column, row)]; }

private:
    std::size_t index(int column, int row) const { return static_cast<std::size_t>((row - 1) * width + (column - 1)); }
};

// Makes a window current and puts the cursor at its top left.
void set_window(screen& s, int left, int top, int right, int bottom);
// Fills the window with blanks in the current colours; the cursor goes to (1, 1).
void clear_window(screen& s);
// Moves the cursor inside the window; a position outside it is ignored.
void go_to(screen& s, int column, int row);
void clear_to_end_of_row(screen& s);
void set_text_colour(screen& s, std::uint8_t colour);
void set_background(screen& s, std::uint8_t colour);
void show_cursor(screen& s);
void hide_cursor(screen& s);
// Writes bytes at the cursor by the output rules: 10 moves down keeping the column (scrolling
// on the last row), 13 goes to the first column, 8 moves left (never past the first column),
// 7 rings the bell, every other byte is drawn; past the last column text goes on in the first
// column of the same row.
void write(screen& s, std::string_view bytes);
// Draws one byte as its glyph at the cursor and moves right, whatever the byte: line input
// echoes typed characters this way.
void put_glyph(screen& s, std::uint8_t byte);
// printf-style formatted write.
void print(screen& s, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where keys come from. Whoever reads a key sees the screen as it stands first: the terminal
// draws it, a test's scripted source keeps a copy.
struct key_source {
    virtual ~key_source() = default;
    virtual bool key_waiting(const screen& s) = 0;
    // Waits for a key and returns its full code (scan code × 256 + character).
    virtual key_code read_key(const screen& s) = 0;
    // The cells the display behind the keys holds now, for a screen made to fill it; nothing when
    // the source shows no display of its own.
    virtual std::optional<screen_size> size() { return std::nullopt; }
};

// The character of the next key, or its whole code when it has no character.
key_code get_key(screen& s, key_source& keys);
// Waits for one whole key press and drops it.
void wait_key(screen& s, key_source& keys);

}  // namespace console

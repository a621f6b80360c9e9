// The terminal on the Windows console, through its cell API: a frame is one WriteConsoleOutputW
// of cells (the PC's 16 colours are the console's own attributes), keys and resizes come from
// ReadConsoleInputW. Escape sequences are never sent: not every console reads them.
#include "console/terminal.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/system_keys.h"
#include "format/cp437.h"

namespace console {

namespace {

// PC scan codes × 256 for the keys without a character.
constexpr system_key function_keys[] = {
    {VK_UP, key_up},        {VK_DOWN, key_down},     {VK_LEFT, key_left},   {VK_RIGHT, key_right},
    {VK_HOME, key_home},    {VK_END, key_end},       {VK_PRIOR, key_page_up}, {VK_NEXT, key_page_down},
    {VK_INSERT, 0x5200},    {VK_DELETE, 0x5300},     {VK_CLEAR, 0x4C00},    {VK_F1, 0x3B00},
    {VK_F2, 0x3C00},        {VK_F3, 0x3D00},         {VK_F4, 0x3E00},       {VK_F5, 0x3F00},
    {VK_F6, 0x4000},        {VK_F7, 0x4100},         {VK_F8, 0x4200},       {VK_F9, 0x4300},
    {VK_F10, 0x4400},       {VK_F11, 0x8500},        {VK_F12, 0x8600},
    // Keys that have a character, for a console that sends them without it (Wine's does).
    {VK_ESCAPE, key_escape}, {VK_RETURN, key_enter},  {VK_BACK, key_backspace}, {VK_TAB, 9},
};

// What the console was before the terminal took it, for every way out; a control handler runs
// on a thread of its own, so the restoring happens once.
struct saved_console {
    HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
    HANDLE screen = INVALID_HANDLE_VALUE;  // the buffer drawn on, shown instead of the user's
    DWORD input_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    // The user's window as it stood, written back at the end: a console shown on a terminal
    // may draw the user's buffer again only where it is written.
    std::vector<CHAR_INFO> window;
    SMALL_RECT window_region{};
    COORD cursor_at{};
    LONG owned = 0;
};

saved_console saved;
bool alive = false;
std::terminate_handler previous_terminate = nullptr;

// The user's buffer and input as they were; the drawing buffer goes.
void restore() {
    if (InterlockedExchange(&saved.owned, 0) == 0) return;
    SetConsoleActiveScreenBuffer(saved.output);
    if (!saved.window.empty()) {
        SMALL_RECT region = saved.window_region;
        WriteConsoleOutputW(saved.output, saved.window.data(),
                            COORD{static_cast<SHORT>(region.Right - region.Left + 1), static_cast<SHORT>(region.Bottom - region.Top + 1)},
                            COORD{0, 0}, &region);
    }
    SetConsoleCursorPosition(saved.output, saved.cursor_at);
    SetConsoleCursorInfo(saved.output, &saved.cursor);
    SetConsoleMode(saved.input, saved.input_mode);
    CloseHandle(saved.screen);
    saved.screen = INVALID_HANDLE_VALUE;
}

// Ctrl+C, Ctrl+Break, the console closed, the user logging off: the console is put back, then
// the system's own handling ends the process as it would have.
BOOL WINAPI on_control(DWORD) {
    restore();
    return FALSE;
}

[[noreturn]] void on_terminate() {
    restore();
    if (previous_terminate) previous_terminate();  // prints what escaped
    std::abort();
}

bool colour_on = true;

WORD attributes_of(const cell& c) {
    // The console counts its colours as the PC does: blue 1, green 2, red 4, bright 8.
    if (colour_on) return static_cast<WORD>((c.fg & 15) | ((c.bg & 7) << 4));
    // Reverse video for a background colour, bright for a text colour.
    if (c.bg != black) return static_cast<WORD>(light_grey << 4);
    return static_cast<WORD>(c.fg != light_grey ? 15 : light_grey);
}

screen_size window_size(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return {columns, rows};
    return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

// Cells written at the top left of the console's window.
void write_cells(HANDLE output, const std::vector<CHAR_INFO>& cells, int width, int height) {
    SMALL_RECT region{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    WriteConsoleOutputW(output, cells.data(), COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                        &region);
}

}  // namespace

std::optional<key_code> key_for_function_key(int virtual_key) { return key_in(function_keys, virtual_key); }

terminal::terminal(bool colour) {
    if (alive) throw std::logic_error("only one terminal can be open");
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD input_mode = 0, output_mode = 0;
    if (!GetConsoleMode(input, &input_mode) || !GetConsoleMode(output, &output_mode))
        throw std::runtime_error("standard input and output must be a terminal");
    saved.input = input;
    saved.output = output;
    saved.input_mode = input_mode;
    GetConsoleCursorInfo(output, &saved.cursor);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (GetConsoleScreenBufferInfo(output, &before)) {
        saved.window_region = before.srWindow;
        saved.cursor_at = before.dwCursorPosition;
        const SMALL_RECT r = before.srWindow;
        saved.window.assign(static_cast<std::size_t>((r.Right - r.Left + 1) * (r.Bottom - r.Top + 1)), CHAR_INFO{});
        SMALL_RECT read = r;
        if (!ReadConsoleOutputW(output, saved.window.data(), COORD{static_cast<SHORT>(r.Right - r.Left + 1), static_cast<SHORT>(r.Bottom - r.Top + 1)},
                                COORD{0, 0}, &read))
            saved.window.clear();
    }
    // A buffer of our own, as a terminal's alternate screen: the user's comes back whole.
    saved.screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (saved.screen == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot use this console");
    const screen_size window = window_size(output);
    SetConsoleScreenBufferSize(saved.screen, COORD{static_cast<SHORT>(window.width), static_cast<SHORT>(window.height)});
    if (!SetConsoleActiveScreenBuffer(saved.screen)) {
        CloseHandle(saved.screen);
        throw std::runtime_error("cannot use this console");
    }
    saved.owned = 1;
    alive = true;
    SetConsoleCtrlHandler(on_control, TRUE);
    previous_terminate = std::set_terminate(on_terminate);
    // Keys one at a time, unechoed, resizes told; Ctrl+C stays a signal, as in a terminal.
    SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_PROCESSED_INPUT);
    colour_on = colour;
}

terminal::~terminal() {
    restore();
    std::set_terminate(previous_terminate);
    SetConsoleCtrlHandler(on_control, FALSE);
    alive = false;
}

std::optional<screen_size> terminal::size() { return window_size(saved.screen); }

bool terminal::large_enough() const {
    const screen_size now = window_size(saved.screen);
    return now.width >= drawn_size_.width && now.height >= drawn_size_.height;
}

void terminal::show_request(const std::string& request) {
    const screen_size now = window_size(saved.screen);
    std::vector<CHAR_INFO> blank(static_cast<std::size_t>(now.width * now.height));
    for (std::size_t i = 0; i < blank.size(); ++i) {
        blank[i].Char.UnicodeChar = i < request.size() ? static_cast<WCHAR>(request[i]) : L' ';
        blank[i].Attributes = light_grey;
    }
    write_cells(saved.screen, blank, now.width, now.height);
}

void terminal::draw_cells(const screen& s) {
    const HANDLE output = saved.screen;
    if (!drawn_valid_ || drawn_ != s.cells) {
        std::vector<CHAR_INFO> cells(s.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i].Char.UnicodeChar = static_cast<WCHAR>(format::cp437[s.cells[i].ch]);
            cells[i].Attributes = attributes_of(s.cells[i]);
        }
        write_cells(output, cells, s.width, s.height);
        drawn_ = s.cells;
        drawn_valid_ = true;
    }
    const int wanted = s.cursor_visible ? 1 : 0;
    if (wanted != cursor_state_) {
        CONSOLE_CURSOR_INFO cursor{saved.cursor.dwSize != 0 ? saved.cursor.dwSize : 25, wanted == 1};
        SetConsoleCursorInfo(output, &cursor);
        cursor_state_ = wanted;
    }
    if (s.cursor_visible)
        SetConsoleCursorPosition(output, COORD{static_cast<SHORT>(s.left + s.x - 2), static_cast<SHORT>(s.top + s.y - 2)});
    if (s.bells != bells_rung_) {
        if (s.bells > bells_rung_) MessageBeep(MB_OK);
        bells_rung_ = s.bells;
    }
}

terminal::event terminal::next_event(bool wait) {
    if (WaitForSingleObject(saved.input, wait ? INFINITE : 0) != WAIT_OBJECT_0) {
        if (!wait) return {event::nothing, 0};
        throw std::runtime_error("the terminal's input has ended");
    }
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(saved.input, &record, 1, &read) || read == 0)
        throw std::runtime_error("the terminal's input has ended");
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        drawn_valid_ = false;
        return report_resizes_ ? event{event::key, key_resize} : event{event::other, 0};
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return {event::other, 0};
    // While the screen cannot be shown, no key counts.
    if (!large_enough()) return {event::other, 0};
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    const char32_t character = k.uChar.UnicodeChar;
    std::optional<key_code> key;
    if (character != 0 && (character < 0xD800 || character > 0xDFFF)) key = key_for_character(character);
    else if (character == 0) key = key_for_function_key(k.wVirtualKeyCode);
    return key ? event{event::key, *key} : event{event::other, 0};
}

}  // namespace console

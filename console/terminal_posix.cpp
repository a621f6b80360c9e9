#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <curses.h>

#include "console/system_keys.h"
#include "format/cp437.h"

namespace console {

namespace {

// PC scan codes × 256 for the keys without a character; keypad corners as their main keys.
constexpr system_key function_keys[] = {
    {KEY_UP, key_up},       {KEY_DOWN, key_down},   {KEY_LEFT, key_left},
    {KEY_RIGHT, key_right}, {KEY_HOME, 0x4700},     {KEY_END, 0x4F00},
    {KEY_PPAGE, 0x4900},    {KEY_NPAGE, 0x5100},    {KEY_IC, 0x5200},
    {KEY_DC, 0x5300},       {KEY_A1, 0x4700},       {KEY_A3, 0x4900},
    {KEY_B2, 0x4C00},       {KEY_C1, 0x4F00},       {KEY_C3, 0x5100},
    {KEY_F(1), 0x3B00},     {KEY_F(2), 0x3C00},     {KEY_F(3), 0x3D00},
    {KEY_F(4), 0x3E00},     {KEY_F(5), 0x3F00},     {KEY_F(6), 0x4000},
    {KEY_F(7), 0x4100},     {KEY_F(8), 0x4200},     {KEY_F(9), 0x4300},
    {KEY_F(10), 0x4400},    {KEY_F(11), 0x8500},    {KEY_F(12), 0x8600},
    {KEY_BTAB, 0x0F00},     {KEY_ENTER, key_enter}, {KEY_BACKSPACE, key_backspace},
};

// PC colour numbers to curses colours: the PC counts blue before red.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// SIGBUS too: a mapped file cut short while it is shown ends the program, never the terminal.
constexpr int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS};

// What a signal handler needs to put the terminal back with async-signal-safe calls only.
struct restore_state {
    termios modes{};
    char sequence[512]{};
    std::size_t length = 0;
};

restore_state saved;
// The terminal as standard output was at the start: while curses draws a frame, standard output
// stands for a scratch file, so everything written to the terminal directly goes here.
int terminal_fd = STDOUT_FILENO;
std::FILE* scratch = nullptr;
// The keypad mode the keys are read in. Curses gives it up when Ctrl-Z suspends the program
// and takes it back only at its next read, so the read already waiting would see the first
// key after fg in the other mode, as Escape and two characters.
char keypad_sequence[64]{};
std::size_t keypad_length = 0;
volatile std::sig_atomic_t owned = 0;  // the terminal is in curses mode
bool alive = false;                    // a terminal object exists
SCREEN* curses_screen = nullptr;
struct sigaction previous_actions[std::size(restoring_signals)];
struct sigaction previous_continue_action;
std::terminate_handler previous_terminate = nullptr;

void restore_from_signal() {
    if (!owned) return;
    owned = 0;
    [[maybe_unused]] const auto written = ::write(terminal_fd, saved.sequence, saved.length);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved.modes);
}

extern "C" void on_signal(int signal_number) {
    restore_from_signal();
    // Ends the process as the signal would have, status included, once the handler returns.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Runs as the process goes on after fg, just before curses' own Ctrl-Z handler puts back the
// program's modes and draws the whole screen again.
extern "C" void on_continue(int) {
    if (!owned) return;
    [[maybe_unused]] const auto written = ::write(terminal_fd, keypad_sequence, keypad_length);
}

[[noreturn]] void on_terminate() {
    restore_from_signal();
    if (previous_terminate) previous_terminate();  // prints what escaped
    std::abort();
}

void install_hooks() {
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : restoring_signals) sigaddset(&action.sa_mask, s);
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i)
        sigaction(restoring_signals[i], &action, &previous_actions[i]);
    struct sigaction continue_action{};
    continue_action.sa_handler = on_continue;
    sigemptyset(&continue_action.sa_mask);
    continue_action.sa_flags = SA_RESTART;  // the waiting read goes on
    sigaction(SIGCONT, &continue_action, &previous_continue_action);
    previous_terminate = std::set_terminate(on_terminate);
}

void remove_hooks() {
    std::set_terminate(previous_terminate);
    sigaction(SIGCONT, &previous_continue_action, nullptr);
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i)
        sigaction(restoring_signals[i], &previous_actions[i], nullptr);
}

// Appends the terminal's strings for the capabilities, as far as they fit.
template <std::size_t size>
std::size_t capability_sequence(char (&sequence)[size], std::initializer_list<const char*> names) {
    std::size_t length = 0;
    for (const char* name : names) {
        const char* text = tigetstr(name);
        if (text == nullptr || text == reinterpret_cast<char*>(-1)) continue;
        const std::size_t n = std::strlen(text);
        if (length + n > size) break;
        std::memcpy(sequence + length, text, n);
        length += n;
    }
    return length;
}

// What endwin sends: attributes and colours off, the cursor back, keypad mode off, the
// user's own screen back; and what turns keypad mode on again.
void remember_sequences() {
    saved.length = capability_sequence(saved.sequence, {"sgr0", "op", "cnorm", "rmkx", "rmcup"});
    keypad_length = capability_sequence(keypad_sequence, {"smkx"});
}

// Curses sends a frame in many small writes (it flushes as it moves the cursor). The frame is
// gathered in the scratch file, which stands in for standard output while curses draws, and goes
// to the terminal in one write; without a scratch file curses writes as it likes.
void refresh_in_one_write() {
    const int scratch_fd = scratch ? fileno(scratch) : -1;
    if (scratch_fd < 0 || dup2(scratch_fd, STDOUT_FILENO) < 0) {
        refresh();
        return;
    }
    refresh();
    dup2(terminal_fd, STDOUT_FILENO);
    const off_t size = lseek(scratch_fd, 0, SEEK_CUR);
    std::string frame(static_cast<std::size_t>(std::max<off_t>(size, 0)), '\0');
    const ssize_t got = pread(scratch_fd, frame.data(), frame.size(), 0);
    for (std::size_t done = 0; got > 0 && done < static_cast<std::size_t>(got);) {
        const ssize_t put = ::write(terminal_fd, frame.data() + done, static_cast<std::size_t>(got) - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    [[maybe_unused]] const int emptied = ftruncate(scratch_fd, 0);
    lseek(scratch_fd, 0, SEEK_SET);
}

void release_frame_files() {
    if (scratch) std::fclose(std::exchange(scratch, nullptr));
    if (terminal_fd != STDOUT_FILENO) close(std::exchange(terminal_fd, STDOUT_FILENO));
}

bool sixteen_colours() { return COLORS >= 16 && COLOR_PAIRS > 8 * 16; }

int pair_for(int fg, int bg) {
    // Pair 0, black on black, keeps the terminal's default colours; it is never drawn.
    const int pair = sixteen_colours() ? bg * 16 + fg : bg * 8 + (fg & 7);
    return pair < COLOR_PAIRS ? pair : 0;
}

void set_up_colours() {
    start_color();
    const int foregrounds = sixteen_colours() ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < foregrounds; ++fg) {
            const int pair = pair_for(fg, bg);
            if (pair == 0) continue;
            const short colour = static_cast<short>(curses_colour[fg & 7] + (fg & 8));
            init_pair(static_cast<short>(pair), colour, curses_colour[bg]);
        }
}

bool unicode_glyphs = true;  // false in a locale that cannot show them
bool colour_on = true;       // false without colours, or when the user asked for none

void put_cell(int column, int row, const cell& c) {
    wchar_t glyph[2] = {static_cast<wchar_t>(format::cp437[c.ch]), 0};
    if (!unicode_glyphs && glyph[0] >= 0x7F) glyph[0] = glyph[0] == 0xA0 ? L' ' : L'?';
    attr_t attributes = A_NORMAL;
    int pair = 0;
    if (colour_on) {
        pair = pair_for(c.fg & 15, c.bg & 7);
        if (!sixteen_colours() && (c.fg & 8)) attributes |= A_BOLD;
    } else {
        if (c.bg != black) attributes |= A_REVERSE;
        if (c.fg != light_grey) attributes |= A_BOLD;
    }
    cchar_t drawn;
    setcchar(&drawn, glyph, attributes, static_cast<short>(pair), nullptr);
    mvadd_wch(row - 1, column - 1, &drawn);
}

// Why the terminal that TERM names cannot show the screen, or nothing when it can (at the end
// of the file).
std::optional<std::string> cannot_draw();

}  // namespace

std::optional<key_code> key_for_function_key(int curses_key) { return key_in(function_keys, curses_key); }

terminal::terminal(bool colour) {
    if (alive) throw std::logic_error("only one terminal can be open");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");
    if (const auto reason = cannot_draw()) throw std::runtime_error(*reason);
    std::setlocale(LC_ALL, "");
    unicode_glyphs = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    if (tcgetattr(STDIN_FILENO, &saved.modes) != 0)
        throw std::runtime_error("cannot read the terminal's settings");
    terminal_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (terminal_fd < 0) terminal_fd = STDOUT_FILENO;
    scratch = std::tmpfile();
    // Our handlers go first, so that curses leaves these signals to us.
    install_hooks();
    curses_screen = newterm(nullptr, stdout, stdin);
    if (curses_screen == nullptr) {
        remove_hooks();
        release_frame_files();
        throw std::runtime_error("cannot use this terminal; is TERM set?");
    }
    remember_sequences();
    owned = 1;
    alive = true;
    cbreak();  // Ctrl-C still interrupts, and the handler puts the terminal back
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);  // Escape alone must answer at once, not after a second
    colour_on = colour && has_colors();
    if (colour_on) set_up_colours();
}

terminal::~terminal() {
    endwin();
    owned = 0;
    delscreen(curses_screen);
    curses_screen = nullptr;
    remove_hooks();
    release_frame_files();
    alive = false;
}

std::optional<screen_size> terminal::size() { return screen_size{COLS, LINES}; }

bool terminal::large_enough() const { return COLS >= drawn_size_.width && LINES >= drawn_size_.height; }

void terminal::show_request(const std::string& request) {
    erase();
    mvaddstr(0, 0, request.c_str());
    curs_set(1);
    refresh_in_one_write();
}

void terminal::draw_cells(const screen& s) {
    if (!drawn_valid_) erase();
    for (int row = 1; row <= s.height; ++row)
        for (int column = 1; column <= s.width; ++column) {
            const std::size_t i = static_cast<std::size_t>((row - 1) * s.width + (column - 1));
            if (drawn_valid_ && drawn_[i] == s.cells[i]) continue;
            put_cell(column, row, s.cells[i]);
            drawn_[i] = s.cells[i];
        }
    drawn_valid_ = true;

    const int wanted = s.cursor_visible ? 1 : 0;
    if (wanted != cursor_state_) {
        curs_set(wanted);
        cursor_state_ = wanted;
    }
    if (s.cursor_visible) move(s.top + s.y - 2, s.left + s.x - 2);
    if (s.bells != bells_rung_) {
        if (s.bells > bells_rung_) beep();
        bells_rung_ = s.bells;
    }
    refresh_in_one_write();
}

terminal::event terminal::next_event(bool wait) {
    wtimeout(stdscr, wait ? -1 : 0);
    wint_t value = 0;
    errno = 0;
    const int status = wget_wch(stdscr, &value);
    if (status == ERR) {
        if (!wait) return {event::nothing, 0};
        if (errno == EINTR) return {event::other, 0};
        throw std::runtime_error("the terminal's input has ended");
    }
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
        drawn_valid_ = false;
        return report_resizes_ ? event{event::key, key_resize} : event{event::other, 0};
    }
    // While the screen cannot be shown, no key counts.
    if (!large_enough()) return {event::other, 0};
    const auto key = status == KEY_CODE_YES ? key_for_function_key(static_cast<int>(value))
                                            : key_for_character(static_cast<char32_t>(value));
    return key ? event{event::key, *key} : event{event::other, 0};
}

}  // namespace console

// Last, as its capability macros (key_up, cursor_visible, ...) would stand for names above.
#include <term.h>

namespace console {
namespace {

// Terminfo is asked before curses takes the screen: newterm on a terminal it does not know
// prints its own complaint and ends the program.
std::optional<std::string> cannot_draw() {
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == '\0') return "cannot draw the screen: TERM is not set";
    int found = 0;
    TERMINAL* const before = cur_term;
    if (setupterm(nullptr, STDOUT_FILENO, &found) != OK)
        return "cannot draw the screen: the terminal type in TERM is not known here";
    const char* move = tigetstr("cup");
    const bool moves = move != nullptr && move != reinterpret_cast<char*>(-1);
    del_curterm(set_curterm(before));
    if (!moves) return "cannot draw the screen: this terminal (TERM) cannot move the cursor";
    return std::nullopt;
}

}  // namespace
}  // namespace console

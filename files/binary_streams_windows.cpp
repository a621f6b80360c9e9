// Linked into every Windows program: its standard streams carry bytes, as on Linux (no CR added
// before a line feed, no Ctrl-Z taken for an end), and a console shows what it is sent as UTF-8,
// as the code page of the program's manifest has it. The console's own code page comes back at
// the end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

namespace {

UINT console_output_page = 0;

void restore_console_output_page() {
    if (console_output_page != 0) SetConsoleOutputCP(console_output_page);
}

const bool set_up = [] {
    for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
    if (const UINT page = GetConsoleOutputCP(); page != 0 && page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        console_output_page = page;
        std::atexit(restore_console_output_page);
    }
    return true;
}();

}  // namespace

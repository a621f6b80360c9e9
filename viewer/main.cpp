// briefview: browse a briefing file on the terminal. The only place that touches the command
// line, the file system, the terminal's lifetime and the exit status.
#include <cstdio>
#include <exception>
#include <memory>

#include "console/terminal.h"
#include "viewer/file_loop.h"
#include "files/whole_files.h"

namespace {

// Only regular files are read: a directory, a pipe or a device is a file that cannot be opened
// (reading one could wait or run on for ever). The image views the file's mapped bytes.
std::optional<format::briefing_image> read_file(const std::string& name) {
    auto file = files::read_whole_file(name, true);
    if (!file) return std::nullopt;
    const auto held = std::make_shared<const files::file_bytes>(std::move(*file));
    return format::briefing_image(held->bytes(), held);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> first_name;
    if (argc > 1) first_name = argv[1];
    viewer::program_end end{1, ""};
    try {
        console::terminal terminal;  // restored when this block is left, however it is left
        console::screen screen;
        end = viewer::run_viewer(screen, terminal, read_file, first_name);
    } catch (const std::exception& error) {
        end = {1, std::string("briefview: ") + error.what()};
    }
    // Shown again on the restored terminal so that it is not lost with the screen.
    if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
    return end.status;
}

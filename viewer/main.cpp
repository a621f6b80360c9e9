// briefview: browse a briefing file on the terminal. The only place that touches the command
// line, the environment, the file system, the terminal's lifetime and the exit status.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "console/terminal.h"
#include "files/find_briefing.h"
#include "files/shown_names.h"
#include "project_info.h"
#include "viewer/file_loop.h"

namespace {

// The image views the mapped bytes of the briefing file found for the name.
std::optional<format::briefing_image> open_briefing(const std::string& name) {
    auto file = files::read_briefing_file(name);
    if (!file) return std::nullopt;
    const auto held = std::make_shared<const files::file_bytes>(std::move(*file));
    return format::briefing_image(held->bytes(), held);
}

constexpr const char* usage =
    "Usage: briefview [FILE]\n"
    "Browse the briefing file FILE on an 80 x 25 terminal screen; without FILE, ask for its\n"
    "name. \".brf\" is appended to a name that does not end in it, and the case of that\n"
    "extension does not matter: \"raid\" opens raid.brf, raid.BRF or raid.bRF.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         take what follows as FILE, even when it begins with '-'\n"
    "\n"
    "Colour is left out (bold and reverse video instead) when NO_COLOR is set and not empty.\n"
    "Exit status: 1 after \"Quit\" and after a page with an unknown map command, or on an error;\n"
    "0 after --help or --version.\n";

struct arguments {
    std::optional<std::string> file;
    bool help = false, version = false;
    std::string error;  // empty when the command line is sound
};

arguments read_arguments(int argc, char** argv) {
    arguments args;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!options_ended && a == "--") {
            options_ended = true;
        } else if (!options_ended && a == "--help") {
            args.help = true;
        } else if (!options_ended && a == "--version") {
            args.version = true;
        } else if (!options_ended && a.size() > 1 && a[0] == '-') {
            if (args.error.empty()) args.error = "unknown option " + files::shown_name(a);
        } else if (args.file) {
            if (args.error.empty()) args.error = "more than one briefing file given";
        } else {
            args.file = a;
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    const arguments args = read_arguments(argc, argv);
    if (args.help || args.version) {
        if (args.help)
            std::fputs(usage, stdout);
        else
            std::printf("briefview %.*s\n", static_cast<int>(project::version.size()), project::version.data());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (!args.error.empty()) {
        std::fprintf(stderr, "briefview: %s\nTry 'briefview --help' for more information.\n",
                     args.error.c_str());
        return 1;
    }
    viewer::program_end end{1, ""};
    try {
        // Restored when this block is left, however it is left.
        console::terminal terminal(console::colour_allowed(std::getenv("NO_COLOR")));
        console::screen screen;
        end = viewer::run_viewer(screen, terminal, open_briefing, args.file);
    } catch (const std::exception& error) {
        end = {1, std::string("briefview: ") + error.what()};
    }
    // Shown again on the restored terminal so that it is not lost with the screen.
    if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
    return end.status;
}

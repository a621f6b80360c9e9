// briefplay: plays a briefing file as the pilot sees it, in the terminal, as SVG pictures, as a
// web page or as JSON. The only place that touches the command line, files and the process.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "files/find_briefing.h"
#include "files/whole_files.h"
#include "playback/html.h"
#include "playback/json.h"
#include "playback/player.h"
#include "playback/scene.h"
#include "playback/svg.h"
#include "playback/timeline.h"
#include "project_info.h"

namespace {

constexpr int done = 0, failed = 1;

constexpr const char* usage =
    "usage: briefplay [--rate TICKS] FILE                 play FILE in the terminal\n"
    "       briefplay --svg DIR FILE                       one SVG per page at its end, into DIR\n"
    "       briefplay --at PAGE:TIME [-o OUT] FILE         one SVG of that moment\n"
    "       briefplay --html OUT.html [--rate TICKS] FILE  a web page that plays FILE\n"
    "       briefplay --json [-o OUT] FILE                 the timeline as JSON\n"
    "Times count in clock ticks; --rate sets how many play in a second (18.2). Pages count from 1.\n"
    "Without -o the output goes to standard output; no file is ever overwritten.\n"
    "Keys: Space play/pause, Right/Left next/previous command, Down/Up or PageDown/PageUp\n"
    "next/previous page, Home/End start/end of the page, + and - speed, ? help, q or Escape quit.\n"
    "Colour is left out (bold and reverse video instead) when NO_COLOR is set and not empty.\n"
    "Exit status: 0 done, 1 an error.\n";

enum class mode { terminal, svg, at, html, json };

struct arguments {
    mode chosen = mode::terminal;
    std::string input;
    std::string target;  // the folder of --svg, the page of --html
    std::optional<std::string> output;
    int page = 1, time = 0;
    double rate = playback::default_ticks_per_second;
};

int fail(const std::string& message) {
    std::cerr << "briefplay: " << message << '\n';
    return failed;
}

std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> write_new_file(const std::string& path, std::string_view bytes) {
    const auto result = files::write_new_file(path, bytes);
    switch (result.status) {
        case files::write_status::done: return std::nullopt;
        case files::write_status::exists: return path + " already exists";
        case files::write_status::cannot_create:
            return "cannot create a file beside " + path + ": " + std::strerror(result.error);
        case files::write_status::cannot_write: return "cannot write " + path + ": " + std::strerror(result.error);
    }
    return std::nullopt;
}

// To -o's file, or to standard output.
int put_out(const arguments& args, const std::string& bytes) {
    if (args.output) {
        if (const auto error = write_new_file(*args.output, bytes)) return fail(*error);
    } else if (!files::write_all(STDOUT_FILENO, bytes)) {
        return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return done;
}

struct steady_clock : playback::play_clock {
    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void wait(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

int play_in_terminal(const playback::played_file& file, double rate) {
    std::string message;
    try {
        // Restored when this block is left, however it is left.
        console::terminal terminal(console::colour_allowed(std::getenv("NO_COLOR")));
        terminal.report_resizes(true);  // the frame is laid out again for the new size
        console::screen screen;
        steady_clock clock;
        playback::play(screen, terminal, clock, file.mission, file.timeline, rate);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    // Shown once the terminal is restored, so that it is not lost with the screen.
    return message.empty() ? done : fail(message);
}

int write_pictures(const playback::played_file& file, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) return fail("cannot make the folder " + folder);
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < file.timeline.pages.size(); ++k) {
        paths.push_back((std::filesystem::path(folder) / ("page-" + std::to_string(k + 1) + ".svg")).string());
        if (files::entry_exists(paths.back())) return fail(paths.back() + " already exists");
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const int end = std::max(file.timeline.pages[k].end, 0);
        if (const auto failure = write_new_file(paths[k], playback::scene_svg(playback::compose(file.mission, file.timeline, k, end))))
            return fail(*failure);
    }
    return done;
}

int run(int argc, char** argv) {
    arguments args;
    std::vector<std::string> inputs;
    int modes = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_ended || a == "--") {
            if (options_ended) inputs.push_back(a);
            options_ended = true;
            continue;
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 == argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "--help") {
            std::cout << usage;
            return std::cout.flush() ? done : failed;
        }
        if (a == "--version") {
            std::cout << "briefplay " << project::version << "\n";
            return std::cout.flush() ? done : failed;
        }
        if (a == "--json") {
            args.chosen = mode::json, ++modes;
        } else if (a == "--svg" || a == "--html" || a == "--at" || a == "-o" || a == "--rate") {
            const auto v = value();
            if (!v) return fail(a + " needs a value\n" + usage);
            if (a == "-o") {
                if (args.output) return fail("-o given twice");
                args.output = *v;
            } else if (a == "--rate") {
                char* end = nullptr;
                args.rate = std::strtod(v->c_str(), &end);
                if (v->empty() || *end != '\0' || !std::isfinite(args.rate) || args.rate <= 0)
                    return fail("--rate needs a number of ticks a second above 0, not " + *v);
            } else if (a == "--at") {
                const auto colon = v->find(':');
                const auto page = whole_number(std::string_view(*v).substr(0, colon));
                const auto time = colon == std::string::npos ? std::nullopt : whole_number(std::string_view(*v).substr(colon + 1));
                if (!page || !time || *page < 1 || *time < 0)
                    return fail("--at needs PAGE:TIME, a page from 1 and a time from 0, not " + *v);
                args.page = *page, args.time = *time;
                args.chosen = mode::at, ++modes;
            } else {
                args.target = *v;
                args.chosen = a == "--svg" ? mode::svg : mode::html, ++modes;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a + "\n" + usage);
        } else {
            inputs.push_back(a);
        }
    }
    if (modes > 1) return fail("give one of --svg, --at, --html and --json\n" + std::string(usage));
    if (inputs.size() != 1) return fail(std::string(inputs.empty() ? "no" : "more than one") + " briefing file given\n" + usage);
    if (args.output && args.chosen != mode::at && args.chosen != mode::json) return fail("-o goes with --at or --json");
    args.input = inputs.front();
    for (const auto& out : {args.output, args.chosen == mode::html ? std::optional(args.target) : std::nullopt})
        if (out && files::entry_exists(*out)) return fail(*out + " already exists");

    // The extension's case does not matter, as for the game's own file system.
    const std::string path = files::find_briefing_file(args.input);
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        return fail("cannot read " + args.input + ": not a file");
    const auto bytes = files::read_whole_file(path);
    if (!bytes) return fail("cannot read " + args.input + ": " + std::strerror(errno));
    playback::played_file file;
    try {
        file = playback::read_for_playing(bytes->bytes());
    } catch (const format::unreadable_file& e) {
        return fail(args.input + ": " + e.what());
    }
    if (args.chosen == mode::json) return put_out(args, playback::timeline_json(file.timeline));
    if (file.timeline.pages.empty()) return fail(args.input + ": the briefing has no pages");
    switch (args.chosen) {
        case mode::terminal: return play_in_terminal(file, args.rate);
        case mode::svg: return write_pictures(file, args.target);
        case mode::at:
            if (static_cast<std::size_t>(args.page) > file.timeline.pages.size())
                return fail("page " + std::to_string(args.page) + " does not exist: the briefing has " +
                            std::to_string(file.timeline.pages.size()));
            return put_out(args, playback::scene_svg(playback::compose(file.mission, file.timeline,
                                                                       static_cast<std::size_t>(args.page - 1), args.time)));
        case mode::html: {
            const std::string title = std::filesystem::path(args.input).filename().string();
            std::string page;
            try {
                page = playback::briefing_page(file.mission, file.timeline, title, args.rate);
            } catch (const playback::page_too_large& e) {
                return fail(args.input + ": " + e.what() + "; --svg and --at draw single moments");
            }
            if (const auto failure = write_new_file(args.target, page)) return fail(*failure);
            return done;
        }
        case mode::json: break;
    }
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    files::end_when_a_mapped_file_shrinks("briefplay: the briefing file was cut short while it was read\n");
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "briefplay: out of memory\n";
        return failed;
    }
}

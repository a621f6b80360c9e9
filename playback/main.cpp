// briefplay: plays a briefing file as the pilot sees it, in the terminal, as SVG pictures, as a
// web page or as JSON. The only place that touches the command line, files and the process.
#include <getopt.h>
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
#include "files/file_set.h"
#include "files/find_briefing.h"
#include "files/shown_names.h"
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
    return files::write_failure(files::write_new_file(path, bytes), path);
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

// Every page at its end, or nothing at all.
int write_pictures(const playback::played_file& file, const std::string& folder) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < file.timeline.pages.size(); ++k)
        names.push_back("page-" + std::to_string(k + 1) + ".svg");
    const auto written = files::write_new_files(folder, names, [&](std::size_t k) {
        const int end = std::max(file.timeline.pages[k].end, 0);
        return playback::scene_svg(playback::compose(file.mission, file.timeline, k, end));
    });
    if (written.result.status == files::write_status::done) return done;
    if (written.path == folder) return fail("cannot make the folder " + files::shown_name(folder));
    return fail(*files::write_failure(written.result, written.path));
}

int run(int argc, char** argv) {
    arguments args;
    int modes = 0;
    enum { help_option = 256, version_option, json_option, svg_option, html_option, at_option, rate_option };
    constexpr option long_options[] = {
        {"help", no_argument, nullptr, help_option},       {"version", no_argument, nullptr, version_option},
        {"json", no_argument, nullptr, json_option},       {"svg", required_argument, nullptr, svg_option},
        {"html", required_argument, nullptr, html_option}, {"at", required_argument, nullptr, at_option},
        {"rate", required_argument, nullptr, rate_option}, {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below say it in one line
    for (int c; (c = getopt_long(argc, argv, ":o:", long_options, nullptr)) != -1;) {
        const std::string value = optarg ? optarg : "";
        switch (c) {
            case help_option:
                std::cout << usage;
                return std::cout.flush() ? done : failed;
            case version_option:
                std::cout << "briefplay " << project::version << "\n";
                return std::cout.flush() ? done : failed;
            case json_option: args.chosen = mode::json, ++modes; break;
            case svg_option:
            case html_option:
                args.target = value;
                args.chosen = c == svg_option ? mode::svg : mode::html, ++modes;
                break;
            case 'o':
                if (args.output) return fail("-o given twice");
                args.output = value;
                break;
            case rate_option: {
                char* end = nullptr;
                args.rate = std::strtod(value.c_str(), &end);
                if (value.empty() || *end != '\0' || !std::isfinite(args.rate) || args.rate <= 0)
                    return fail("--rate needs a number of ticks a second above 0, not " + files::shown_name(value));
                break;
            }
            case at_option: {
                const auto colon = value.find(':');
                const auto page = whole_number(std::string_view(value).substr(0, colon));
                const auto time =
                    colon == std::string::npos ? std::nullopt : whole_number(std::string_view(value).substr(colon + 1));
                if (!page || !time || *page < 1 || *time < 0)
                    return fail("--at needs PAGE:TIME, a page from 1 and a time from 0, not " +
                                files::shown_name(value));
                args.page = *page, args.time = *time;
                args.chosen = mode::at, ++modes;
                break;
            }
            case ':': return fail(files::option_as_written(optopt, argv[optind - 1]) + " needs a value\n" + usage);
            default:
                return fail("unknown option " + files::shown_name(files::option_as_written(optopt, argv[optind - 1])) +
                            "\n" + usage);
        }
    }
    const std::vector<std::string> inputs(argv + optind, argv + argc);
    if (modes > 1) return fail("give one of --svg, --at, --html and --json\n" + std::string(usage));
    if (inputs.size() != 1) return fail(std::string(inputs.empty() ? "no" : "more than one") + " briefing file given\n" + usage);
    if (args.output && args.chosen != mode::at && args.chosen != mode::json) return fail("-o goes with --at or --json");
    args.input = inputs.front();
    const std::string input = files::shown_name(args.input);
    for (const auto& out : {args.output, args.chosen == mode::html ? std::optional(args.target) : std::nullopt})
        if (out && files::entry_exists(*out)) return fail(files::shown_name(*out) + " already exists");

    // The extension's case does not matter, as for the game's own file system.
    const std::string path = files::find_briefing_file(args.input);
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        return fail("cannot read " + input + ": not a file");
    const auto bytes = files::read_whole_file(path);
    if (!bytes) return fail("cannot read " + input + ": " + std::strerror(errno));
    playback::played_file file;
    try {
        file = playback::read_for_playing(bytes->bytes());
    } catch (const format::unreadable_file& e) {
        return fail(input + ": " + e.what());
    }
    if (args.chosen == mode::json) return put_out(args, playback::timeline_json(file.timeline));
    if (file.timeline.pages.empty()) return fail(input + ": the briefing has no pages");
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
                return fail(input + ": " + e.what() + "; --svg and --at draw single moments");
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

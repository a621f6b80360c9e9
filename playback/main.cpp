// briefplay: plays a briefing file, or the briefing a source assembles to, as the pilot sees it:
// in the terminal, as SVG pictures, as a web page or as JSON. The only place that touches the
// command line, files and the process.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "files/briefing_names.h"
#include "files/find_briefing.h"
#include "files/whole_files.h"
#include "playback/html.h"
#include "playback/json.h"
#include "playback/player.h"
#include "playback/scene.h"
#include "playback/source_play.h"
#include "playback/studio.h"
#include "playback/svg.h"
#include "playback/timeline.h"
#include "playback/watch.h"
#include "project_info.h"

namespace {

constexpr int done = 0, failed = 1;

constexpr const char* usage =
    "usage: briefplay [--watch] [--rate TICKS] FILE          play FILE in the terminal, --watch:\n"
    "                                                         show each save of FILE at once\n"
    "       briefplay --svg DIR [-f] FILE                     one SVG per page at its end, into DIR\n"
    "       briefplay --at PAGE:TIME [-f] [-o OUT] FILE       one SVG of that moment\n"
    "       briefplay --html OUT.html [-f] [--rate TICKS] FILE  a web page that plays FILE\n"
    "       briefplay --json [-f] [-o OUT] FILE               the timeline as JSON\n"
    "       briefplay --serve [--port N] [--rate TICKS] FILE  a studio in the browser that follows\n"
    "                                                         each save of FILE\n"
    "FILE is a briefing file (NAME finds NAME.brf in any case) or a source ending in .b, read and\n"
    "checked as drevolt does; a source with an error plays nothing.\n"
    "Times count in clock ticks, or seconds with an s (8.5s); --rate sets how many ticks play in\n"
    "a second (18.2). Pages count from 1.\n"
    "Without -o the output goes to standard output; no file is overwritten unless -f (--force)\n"
    "allows a regular file to be replaced.\n"
    "Keys: Space play/pause, Right/Left next/previous command, Down/Up or PageDown/PageUp\n"
    "next/previous page, Home/End start/end of the page, + and - speed, ? help, q or Escape quit.\n"
    "Colour is left out (bold and reverse video instead) when NO_COLOR is set and not empty.\n"
    "Exit status: 0 done, 1 an error.\n";

enum class mode { terminal, svg, at, html, json, serve };

struct arguments {
    mode chosen = mode::terminal;
    std::string input;
    std::string target;  // the folder of --svg, the page of --html
    std::optional<std::string> output;
    bool force = false, watch = false;
    int page = 1, time = 0;
    int port = 0;
    std::string at;  // the --at value, read once the rate is known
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

// What went wrong writing a file, or nothing.
std::optional<std::string> write_failure(const std::string& path, const files::write_result& result, bool force) {
    switch (result.status) {
        case files::write_status::done: return std::nullopt;
        case files::write_status::exists:
            return path + (force ? " is not a regular file; -f replaces only a regular file" : " already exists");
        case files::write_status::cannot_create:
            return "cannot create a file beside " + path + ": " + std::strerror(result.error);
        case files::write_status::cannot_write: return "cannot write " + path + ": " + std::strerror(result.error);
    }
    return std::nullopt;
}

files::replacing replacing(bool force) { return force ? files::replacing::a_regular_file : files::replacing::nothing; }

std::optional<std::string> write_file(const std::string& path, std::string_view bytes, bool force) {
    files::new_file out(path, replacing(force));
    out.write(bytes);
    return write_failure(path, out.finish(), force);
}

// An output path that must not be there, unless -f allows a regular file there to be replaced.
std::optional<std::string> in_the_way(const std::string& path, bool force) {
    if (!files::entry_exists(path)) return std::nullopt;
    if (!force) return path + " already exists";
    if (!files::replaceable(path)) return path + " is not a regular file; -f replaces only a regular file";
    return std::nullopt;
}

// Writes what `produce` gives, piece by piece, to -o's file or to standard output.
int put_out(const arguments& args, const std::function<void(const playback::json_sink&)>& produce) {
    if (args.output) {
        files::new_file out(*args.output, replacing(args.force));
        produce([&](std::string_view piece) { out.write(piece); });
        if (const auto error = write_failure(*args.output, out.finish(), args.force)) return fail(*error);
        return done;
    }
    // Gathered in blocks, so that a large output takes few writes.
    std::string block;
    bool written = true;
    const auto flush = [&] {
        written = written && files::write_all(STDOUT_FILENO, block);
        block.clear();
    };
    produce([&](std::string_view piece) {
        block += piece;
        if (block.size() >= (1 << 16)) flush();
    });
    flush();
    if (!written) return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    return done;
}

int put_out(const arguments& args, const std::string& bytes) {
    return put_out(args, [&](const playback::json_sink& out) { out(bytes); });
}

// A time in ticks, or in seconds with an "s" (8.5s), turned into ticks at `rate`, rounded down.
std::optional<int> time_in_ticks(std::string_view text, double rate) {
    if (!text.ends_with('s')) return whole_number(text);
    const std::string seconds(text.substr(0, text.size() - 1));
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    if (seconds.empty() || *end != '\0' || !std::isfinite(value) || value < 0) return std::nullopt;
    const double ticks = std::floor(value * rate);
    if (ticks > INT32_MAX) return std::nullopt;
    return static_cast<int>(ticks);
}

struct steady_clock : playback::play_clock {
    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void wait(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

int play_in_terminal(const playback::played_file& file, double rate, playback::briefing_follower* follow) {
    std::string message;
    try {
        // Restored when this block is left, however it is left.
        console::terminal terminal(console::colour_allowed(std::getenv("NO_COLOR")));
        terminal.report_resizes(true);  // the frame is laid out again for the new size
        console::screen screen;
        steady_clock clock;
        playback::play(screen, terminal, clock, file.mission, file.timeline, rate, follow);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    // Shown once the terminal is restored, so that it is not lost with the screen.
    return message.empty() ? done : fail(message);
}

int write_pictures(const playback::played_file& file, const std::string& folder, bool force, double rate) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) return fail("cannot make the folder " + folder);
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < file.timeline.pages.size(); ++k) {
        paths.push_back((std::filesystem::path(folder) / ("page-" + std::to_string(k + 1) + ".svg")).string());
        if (const auto failure = in_the_way(paths.back(), force)) return fail(*failure);
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const int end = std::max(file.timeline.pages[k].end, 0);
        const auto picture = playback::scene_svg(playback::compose(file.mission, file.timeline, k, end, rate));
        if (const auto failure = write_file(paths[k], picture, force)) return fail(*failure);
    }
    return done;
}

// The input played: a source read and checked (with the diagnostics drevolt would tell), or a
// briefing file found as briefview finds it.
playback::reading read_input(const std::string& name) {
    playback::reading in;
    const auto failure = [&](const std::string& problem) {
        in.problem = problem;
        in.told = "briefplay: " + problem + "\n";
        return in;
    };
    if (playback::is_source_name(name)) {
        const auto source = files::read_whole_file(name, true);
        if (!source) return failure("cannot read " + name + ": " + std::strerror(errno));
        try {
            auto played = playback::play_source(source->text(), name);
            for (const auto& d : played.diagnostics) {
                const std::string told = assembler::render(d, name);
                in.told += told;
                if (!played.file && in.problem.empty() && d.level == assembler::severity::error)
                    in.problem = told.substr(0, told.find('\n'));
            }
            in.file = std::move(played.file);
        } catch (const format::unreadable_file& e) {
            return failure(name + ": " + e.what());
        }
        return in;
    }
    // A bare name finds NAME.brf; the extension's case does not matter, as for the game's own
    // file system.
    const std::string path = files::find_briefing_file(files::entry_exists(name) ? name : files::briefing_file_name(name));
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        return failure("cannot read " + name + ": not a file");
    const auto bytes = files::read_whole_file(path);
    if (!bytes) return failure("cannot read " + name + ": " + std::strerror(errno));
    try {
        in.file = playback::read_for_playing(bytes->bytes());
    } catch (const format::unreadable_file& e) {
        return failure(name + ": " + e.what());
    }
    return in;
}

// The file that a save changes: the source, or the briefing file the name found.
std::string watched_path(const std::string& name) {
    if (playback::is_source_name(name)) return name;
    return files::find_briefing_file(files::entry_exists(name) ? name : files::briefing_file_name(name));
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
        } else if (a == "-f" || a == "--force") {
            args.force = true;
        } else if (a == "--watch") {
            args.watch = true;
        } else if (a == "--serve") {
            args.chosen = mode::serve, ++modes;
        } else if (a == "--svg" || a == "--html" || a == "--at" || a == "-o" || a == "--rate" || a == "--port") {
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
            } else if (a == "--port") {
                const auto port = whole_number(*v);
                if (!port || *port < 1 || *port > 65535) return fail("--port needs a port from 1 to 65535, not " + *v);
                args.port = *port;
            } else if (a == "--at") {
                args.at = *v;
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
    if (modes > 1) return fail("give one of --svg, --at, --html, --json and --serve\n" + std::string(usage));
    if (args.port != 0 && args.chosen != mode::serve) return fail("--port goes with --serve");
    if (inputs.size() != 1) return fail(std::string(inputs.empty() ? "no" : "more than one") + " briefing file given\n" + usage);
    if (args.output && args.chosen != mode::at && args.chosen != mode::json) return fail("-o goes with --at or --json");
    if (args.watch && args.chosen != mode::terminal) return fail("--watch plays in the terminal: give it without --svg, --at, --html and --json");
    if (args.chosen == mode::at) {
        const auto colon = args.at.find(':');
        const auto page = whole_number(std::string_view(args.at).substr(0, colon));
        const auto time = colon == std::string::npos ? std::nullopt
                                                     : time_in_ticks(std::string_view(args.at).substr(colon + 1), args.rate);
        if (!page || !time || *page < 1 || *time < 0)
            return fail("--at needs PAGE:TIME, a page from 1 and a time from 0 in ticks or seconds (8.5s), not " + args.at);
        args.page = *page, args.time = *time;
    }
    args.input = inputs.front();
    for (const auto& out : {args.output, args.chosen == mode::html ? std::optional(args.target) : std::nullopt})
        if (out)
            if (const auto failure = in_the_way(*out, args.force)) return fail(*failure);

    auto read = read_input(args.input);
    std::cerr << read.told << std::flush;
    if (!read.file) return failed;
    const playback::played_file& file = *read.file;
    if (args.chosen == mode::json)
        return put_out(args, [&](const playback::json_sink& out) {
            playback::write_timeline_json(file.mission, file.timeline, args.rate, out);
        });
    if (file.timeline.pages.empty()) return fail(args.input + ": the briefing has no pages");
    switch (args.chosen) {
        case mode::terminal: {
            if (!args.watch) return play_in_terminal(file, args.rate, nullptr);
            playback::watched_briefing followed(watched_path(args.input), [&] { return read_input(args.input); },
                                                std::move(*read.file));
            return play_in_terminal(followed.current(), args.rate, &followed);
        }
        case mode::svg: return write_pictures(file, args.target, args.force, args.rate);
        case mode::at:
            if (static_cast<std::size_t>(args.page) > file.timeline.pages.size())
                return fail("page " + std::to_string(args.page) + " does not exist: the briefing has " +
                            std::to_string(file.timeline.pages.size()));
            return put_out(args, playback::scene_svg(playback::compose(
                                     file.mission, file.timeline, static_cast<std::size_t>(args.page - 1), args.time, args.rate)));
        case mode::html: {
            const std::string title = std::filesystem::path(args.input).filename().string();
            const std::string page = playback::briefing_page(file.mission, file.timeline, title, args.rate);
            if (const auto failure = write_file(args.target, page, args.force)) return fail(*failure);
            return done;
        }
        case mode::serve: {
            playback::studio_options options;
            options.port = args.port;
            options.ticks_per_second = args.rate;
            options.title = std::filesystem::path(args.input).filename().string();
            try {
                return playback::serve_studio(options, watched_path(args.input), [&] { return read_input(args.input); },
                                              std::move(read));
            } catch (const std::runtime_error& e) {
                return fail(e.what());
            }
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

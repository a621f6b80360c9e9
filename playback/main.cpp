// briefplay: plays a briefing file, or the briefing a source assembles to, as the pilot sees it:
// in the terminal, as SVG pictures, as a web page or as JSON, and follows it as it is saved. The
// only place that touches the command line, files and the process.
#include <getopt.h>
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
#include <variant>
#include <vector>

#include "command_line/option_spelling.h"
#include "console/terminal.h"
#include "files/briefing_names.h"
#include "files/file_set.h"
#include "files/find_briefing.h"
#include "files/shown_names.h"
#include "files/whole_files.h"
#include "format/times.h"
#include "playback/html.h"
#include "playback/json.h"
#include "playback/player.h"
#include "playback/scene.h"
#include "playback/source_play.h"
#include "playback/svg.h"
#include "playback/timeline.h"
#include "playback/watch.h"
#include "project_info.h"
#include "studio/server.h"
#include "system/heap.h"

namespace {

// The program's two exit statuses. Functions that can end the run return one of them, and run()
// hands it through main to the caller.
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

// What the command line asks for. Playing in the terminal is what happens when no option picks a
// mode; --watch is a flag on top of it, not a mode of its own.
enum class mode { terminal, svg, at, html, json, serve };

// What the command line asks for, its options checked against one another.
struct plan {
    mode chosen = mode::terminal;
    std::string input;
    std::string target;  // the folder of --svg, the page of --html
    std::optional<std::string> output;
    bool force = false, watch = false;
    int page = 1, time = 0;  // the moment of --at
    int port = 0;
    double rate = playback::default_ticks_per_second;
};

// Tells the error and gives back the failing status, so that a caller can leave with `return
// fail(...)` in one step.
int fail(const std::string& message) {
    std::cerr << "briefplay: " << message << '\n';
    return failed;
}

// The whole text must be one int: "12" gives 12, while "12x", "" and a number too large for an int
// give nothing. from_chars skips no leading spaces and takes no plus sign, but it does take a
// minus, so callers check the range themselves.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is no digit; only comparing `end` with
    // the text's end turns "12x" away.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}


// What went wrong writing a file, or nothing; with -f, what stood there was no regular file.
std::optional<std::string> write_failure(const std::string& path, const files::write_result& result, bool force) {
    if (force && result.status == files::write_status::exists)
        return files::shown_name(path) + " is not a regular file; -f replaces only a regular file";
    return files::write_failure(result, path);
}

files::replacing replacing(bool force) { return force ? files::replacing::a_regular_file : files::replacing::nothing; }

// Writes the bytes as one whole. The outcome is asked once, from finish(), which answers for the
// write before it as well.
std::optional<std::string> write_file(const std::string& path, std::string_view bytes, bool force) {
    files::new_file out(path, replacing(force));
    out.write(bytes);
    return write_failure(path, out.finish(), force);
}

// An output path that must not be there, unless -f allows a regular file there to be replaced.
std::optional<std::string> in_the_way(const std::string& path, bool force) {
    // Nothing at the path means free, whatever -f says. run() asks this before the input is read,
    // so a refused output costs no work; the write itself is still opened with replacing(force)
    // and has its own failure to tell.
    if (!files::entry_exists(path)) return std::nullopt;
    if (!force) return files::shown_name(path) + " already exists";
    if (!files::replaceable(path)) return files::shown_name(path) + " is not a regular file; -f replaces only a regular file";
    return std::nullopt;
}

// Writes what `produce` gives, piece by piece, to -o's file or to standard output.
int put_out(const plan& args, const std::function<void(const playback::json_sink&)>& produce) {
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

int put_out(const plan& args, const std::string& bytes) {
    return put_out(args, [&](const playback::json_sink& out) { out(bytes); });
}

// A time in ticks, or in seconds with an "s" (8.5s), as every program reads a typed time.
std::optional<int> time_in_ticks(std::string_view text, double rate) {
    const auto ticks = format::typed_ticks(text, rate);
    if (!ticks || text.starts_with('-') || *ticks > INT32_MAX) return std::nullopt;
    return static_cast<int>(*ticks);
}

// The player's time in the real program. It runs on the monotonic clock, so setting the system's
// time neither jumps nor stalls the playing. The count starts at no particular moment: only
// differences between two readings mean anything.
struct steady_clock : playback::play_clock {
    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void wait(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

// Plays until the player returns. `follow` is null unless --watch is given. Only
// std::runtime_error becomes a message here: running out of memory is a different type and goes on
// to main's handler.
int play_in_terminal(const playback::played_file& file, double rate, playback::briefing_follower* follow) {
    // Declared outside the try block so that it outlives the terminal object; the destructor has
    // already run when the handler fills it.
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

// Every page at its end, or nothing at all. With -f each picture replaces the one there whole,
// once every one of them is known to be replaceable.
int write_pictures(const playback::played_file& file, const std::string& folder, bool force, double rate) {
    // The names count from 1, as --at does: the page at index 0 is page-1.svg.
    std::vector<std::string> names;
    for (std::size_t k = 0; k < file.timeline.pages.size(); ++k)
        names.push_back("page-" + std::to_string(k + 1) + ".svg");
    // Makes the picture of page `k` when it is asked for, so the branch below holds one finished
    // picture at a time instead of the whole set.
    const auto picture = [&](std::size_t k) {
        // A negative end is drawn as time 0.
        const int end = std::max(file.timeline.pages[k].end, 0);
        return playback::scene_svg(playback::compose(file.mission, file.timeline, k, end, rate));
    };
    // Taken only when -f meets a folder that is already there. Without -f, or when the path is no
    // folder, write_new_files below does the work.
    if (force && std::filesystem::is_directory(folder)) {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            // This pass only looks. If page-7.svg turns out to be a folder, the run ends here with
            // pages 1 to 6 still as they were, which a single loop that checked and wrote in turn
            // would not keep.
            paths.push_back((std::filesystem::path(folder) / name).string());
            if (const auto failure = in_the_way(paths.back(), true)) return fail(*failure);
        }
        for (std::size_t k = 0; k < paths.size(); ++k)
            if (const auto failure = write_file(paths[k], picture(k), true)) return fail(*failure);
        return done;
    }
    const auto written = files::write_new_files(folder, names, picture);
    if (written.result.status == files::write_status::done) return done;
    // The path in the result tells what failed: the folder's own path means the folder could not
    // be made, any other is one of the pictures.
    if (written.path == folder) return fail("cannot make the folder " + files::shown_name(folder));
    // The optional is read without a test because a status of done has already returned above.
    return fail(*files::write_failure(written.result, written.path));
}

// Why a file shown as `shown` could not be read, errno told: a file that kept changing is one
// being saved, and the last good briefing stays.
std::string unread(const std::string& shown) {
    if (errno == EAGAIN) return shown + " kept changing while it was read (a save in progress?); read again at the next save";
    return "cannot read " + shown + ": " + std::strerror(errno);
}

// The bytes of the briefing file that `name` finds as briefview finds it, or why they cannot be
// had, in one line. A bare name finds NAME.brf; the extension's case does not matter, as for the
// game's own file system. Read `settled`, it is read into memory once a save in progress ends.
std::variant<files::file_bytes, std::string> briefing_bytes(const std::string& name, bool settled) {
    const std::string shown = files::shown_name(name);
    const std::string path = files::find_briefing_file(files::entry_exists(name) ? name : files::briefing_file_name(name));
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        return "cannot read " + shown + ": not a file";
    auto bytes = settled ? files::read_settled_file(path) : files::read_whole_file(path);
    if (!bytes) return unread(shown);
    return std::move(*bytes);
}

// The input played: a source read and checked (with the diagnostics drevolt would tell), or a
// briefing file found as briefview finds it. Either is read settled: the watcher and the studio
// read it again as an editor saves it, maybe in place, and a save half made is waited for.
playback::reading read_input(const std::string& name) {
    playback::reading in;
    const std::string shown = files::shown_name(name);
    const auto failure = [&](const std::string& problem) {
        in.problem = problem;
        in.told = "briefplay: " + problem + "\n";
        return in;
    };
    if (playback::is_source_name(name)) {
        const auto source = files::read_settled_file(name);
        if (!source) return failure(unread(shown));
        try {
            return playback::reading_of_source(std::string(source->text()), shown);
        } catch (const format::unreadable_file& e) {
            return failure(shown + ": " + e.what());
        }
    }
    auto bytes = briefing_bytes(name, true);
    if (const auto* problem = std::get_if<std::string>(&bytes)) return failure(*problem);
    try {
        in.file = playback::read_for_playing(std::get<files::file_bytes>(bytes).bytes());
    } catch (const format::unreadable_file& e) {
        return failure(shown + ": " + e.what());
    }
    return in;
}

// --json of a briefing file, which may be large: the file's memory goes as it is read, and the
// timeline is made and written a page at a time.
int write_json_of_file(const plan& args) {
    const std::string shown = files::shown_name(args.input);
    const auto bytes = briefing_bytes(args.input, false);
    if (const auto* problem = std::get_if<std::string>(&bytes)) return fail(*problem);
    const files::file_bytes& file = std::get<files::file_bytes>(bytes);
    format::mission_reading reading;
    try {
        reading = format::read_mission(file.bytes(), playback::playing_options, {},
                                       [&](std::size_t read) { file.release_before(read); });
    } catch (const format::unreadable_file& e) {
        return fail(shown + ": " + e.what());
    }
    file.release_before(file.bytes().size());
    return put_out(args, [&](const playback::json_sink& out) {
        playback::write_reading_json(reading.content, reading.losses, args.rate, out);
    });
}

// The file that a save changes: the source, or the briefing file the name found.
std::string watched_path(const std::string& name) {
    // A source is watched under its name as given. For a briefing file the search is the one
    // briefing_bytes makes, so that the path watched is the path read.
    if (playback::is_source_name(name)) return name;
    return files::find_briefing_file(files::entry_exists(name) ? name : files::briefing_file_name(name));
}

// The options as given, before they are checked against one another.
struct given_options {
    plan wanted;
    int modes = 0;    // how many of --svg, --at, --html, --json and --serve
    std::string at;   // the --at value, read once the rate is known
    std::vector<std::string> inputs;
};

// The options read, or the status to end with at once: --help and --version answered, or the
// first one that is wrong told.
std::variant<given_options, int> read_options(int argc, char** argv) {
    given_options given;
    plan& args = given.wanted;
    enum {
        help_option = 256, version_option, json_option, svg_option, html_option, at_option, rate_option,
        watch_option, serve_option, port_option
    };
    constexpr option long_options[] = {
        {"help", no_argument, nullptr, help_option},       {"version", no_argument, nullptr, version_option},
        {"json", no_argument, nullptr, json_option},       {"svg", required_argument, nullptr, svg_option},
        {"html", required_argument, nullptr, html_option}, {"at", required_argument, nullptr, at_option},
        {"rate", required_argument, nullptr, rate_option}, {"force", no_argument, nullptr, 'f'},
        {"watch", no_argument, nullptr, watch_option},     {"serve", no_argument, nullptr, serve_option},
        {"port", required_argument, nullptr, port_option}, {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below say it in one line
    for (int c; (c = getopt_long(argc, argv, ":o:f", long_options, nullptr)) != -1;) {
        const std::string value = optarg ? optarg : "";
        switch (c) {
            case help_option:
                std::cout << usage;
                return std::cout.flush() ? done : failed;
            case version_option:
                std::cout << "briefplay " << project::version << "\n";
                return std::cout.flush() ? done : failed;
            case json_option: args.chosen = mode::json, ++given.modes; break;
            case svg_option:
            case html_option:
                args.target = value;
                args.chosen = c == svg_option ? mode::svg : mode::html, ++given.modes;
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
            case at_option:
                given.at = value;
                args.chosen = mode::at, ++given.modes;
                break;
            case 'f': args.force = true; break;
            case watch_option: args.watch = true; break;
            case serve_option: args.chosen = mode::serve, ++given.modes; break;
            case port_option: {
                const auto port = whole_number(value);
                if (!port || *port < 1 || *port > 65535)
                    return fail("--port needs a port from 1 to 65535, not " + files::shown_name(value));
                args.port = *port;
                break;
            }
            case ':': return fail(command_line::option_as_written(optopt, argv[optind - 1]) + " needs a value\n" + usage);
            default:
                return fail("unknown option " + files::shown_name(command_line::option_as_written(optopt, argv[optind - 1])) +
                            "\n" + usage);
        }
    }
    given.inputs.assign(argv + optind, argv + argc);
    return given;
}

// The options checked against one another: the plan, or what is wrong with them.
std::variant<plan, std::string> checked(given_options given) {
    plan& args = given.wanted;
    if (given.modes > 1) return "give one of --svg, --at, --html, --json and --serve\n" + std::string(usage);
    if (args.port != 0 && args.chosen != mode::serve) return "--port goes with --serve";
    if (given.inputs.size() != 1)
        return std::string(given.inputs.empty() ? "no" : "more than one") + " briefing file given\n" + usage;
    if (args.output && args.chosen != mode::at && args.chosen != mode::json) return "-o goes with --at or --json";
    if (args.watch && args.chosen != mode::terminal)
        return "--watch plays in the terminal: give it without --svg, --at, --html, --json and --serve";
    if (args.chosen == mode::at) {
        const std::string_view at = given.at;
        const auto colon = at.find(':');
        const auto page = whole_number(at.substr(0, colon));
        const auto time = colon == std::string::npos ? std::nullopt : time_in_ticks(at.substr(colon + 1), args.rate);
        if (!page || !time || *page < 1 || *time < 0)
            return "--at needs PAGE:TIME, a page from 1 and a time from 0 in ticks or seconds (8.5s), not " +
                   files::shown_name(given.at);
        args.page = *page, args.time = *time;
    }
    args.input = given.inputs.front();
    return std::move(args);
}

// The input read, what it told on standard error; nothing when it cannot be played.
std::optional<playback::reading> read_and_tell(const std::string& input) {
    auto read = read_input(input);
    std::cerr << read.told << std::flush;
    if (!read.file) return std::nullopt;
    return read;
}

int write_json(const plan& args) {
    if (!playback::is_source_name(args.input)) return write_json_of_file(args);
    const auto read = read_and_tell(args.input);
    if (!read) return failed;
    const playback::played_file& file = *read->file;
    return put_out(args, [&](const playback::json_sink& out) {
        playback::write_timeline_json(file.mission, file.timeline, args.rate, out);
    });
}

int play_or_watch(const plan& args, playback::reading read) {
    if (!args.watch) return play_in_terminal(*read.file, args.rate, nullptr);
    playback::watched_briefing followed(watched_path(args.input), [&] { return read_input(args.input); },
                                        std::move(*read.file));
    return play_in_terminal(followed.current(), args.rate, &followed);
}

int write_moment(const plan& args, const playback::played_file& file) {
    if (static_cast<std::size_t>(args.page) > file.timeline.pages.size())
        return fail("page " + std::to_string(args.page) + " does not exist: the briefing has " +
                    std::to_string(file.timeline.pages.size()));
    return put_out(args, playback::scene_svg(playback::compose(file.mission, file.timeline,
                                                               static_cast<std::size_t>(args.page - 1), args.time, args.rate)));
}

int write_web_page(const plan& args, const playback::played_file& file) {
    const std::string title = std::filesystem::path(args.input).filename().string();
    const std::string page = playback::briefing_page(file.mission, file.timeline, title, args.rate);
    if (const auto failure = write_file(args.target, page, args.force)) return fail(*failure);
    return done;
}

int serve(const plan& args, playback::reading read) {
    studio::studio_options options;
    options.port = args.port;
    options.ticks_per_second = args.rate;
    options.title = std::filesystem::path(args.input).filename().string();
    options.edits = playback::is_source_name(args.input);
    try {
        return studio::serve_studio(options, watched_path(args.input), [&] { return read_input(args.input); },
                                    std::move(read));
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
}

// What the plan asks for, once no output it names is in the way.
int carry_out(const plan& args) {
    for (const auto& out : {args.output, args.chosen == mode::html ? std::optional(args.target) : std::nullopt})
        if (out)
            if (const auto failure = in_the_way(*out, args.force)) return fail(*failure);
    if (args.chosen == mode::json) return write_json(args);
    // The studio runs long, making and dropping the page's large texts at every save and request.
    if (args.chosen == mode::serve) os::give_large_blocks_back();
    auto read = read_and_tell(args.input);
    if (!read) return failed;
    if (read->file->timeline.pages.empty()) return fail(files::shown_name(args.input) + ": the briefing has no pages");
    switch (args.chosen) {
        case mode::terminal: return play_or_watch(args, std::move(*read));
        case mode::svg: return write_pictures(*read->file, args.target, args.force, args.rate);
        case mode::at: return write_moment(args, *read->file);
        case mode::html: return write_web_page(args, *read->file);
        case mode::serve: return serve(args, std::move(*read));
        case mode::json: break;  // written above
    }
    return done;
}

int run(int argc, char** argv) {
    auto given = read_options(argc, argv);
    if (const int* status = std::get_if<int>(&given)) return *status;
    const auto wanted = checked(std::move(std::get<given_options>(given)));
    if (const auto* problem = std::get_if<std::string>(&wanted)) return fail(*problem);
    return carry_out(std::get<plan>(wanted));
}

}  // namespace

int main(int argc, char** argv) {
    // Set up before run(), because the briefing file may shrink at any moment from its first read
    // on. The message is complete in itself, with the program's name and newline, since it does
    // not pass through fail().
    files::end_when_a_mapped_file_shrinks("briefplay: the briefing file was cut short while it was read\n");
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Written straight from literals: fail() takes and joins std::strings, which could ask for
        // memory again just when there is none.
        std::cerr << "briefplay: out of memory\n";
        return failed;
    }
}

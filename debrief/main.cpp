// debrief: turns a briefing file back into the briefing source that assembles to it.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "command_line/option_spelling.h"
#include "debrief/debrief.h"
#include "files/find_briefing.h"
#include "files/shown_names.h"
#include "files/terminal_text.h"
#include "files/whole_files.h"
#include "project_info.h"
#include "system/heap.h"
#include "system/terminal_output.h"

namespace {

constexpr int exact = 0, failed = 1, lossy = 2;

constexpr const char* usage =
    "usage: debrief FILE [-o OUT]\n"
    "Writes the briefing source of the briefing file FILE to standard output, or to OUT, which\n"
    "must not exist yet. Each thing in FILE that no source can express is reported on standard\n"
    "error, one line each.\n"
    "Exit status: 0 the source assembles to FILE exactly, 2 it cannot (things were lost),\n"
    "1 an error.\n";

struct arguments {
    std::string input, output;
    // Kept apart from `output`, so that an empty name after -o still counts as given.
    bool to_file = false;
};

// Standard error through a buffer: a file may have millions of losses to report.
struct loss_lines {
    std::string buffer;
    void add(const std::string& input, const format::loss& l) {
        buffer += input;
        buffer += ": lost ";
        buffer += format::describe(l);
        buffer += '\n';
        // Tested after a whole line is added, so no line is split between two flushes and the
        // buffer passes 65536 bytes by at most one line.
        if (buffer.size() >= (1 << 16)) flush();
    }
    // No destructor calls this: whatever stays below the threshold is written only when run
    // flushes after the last loss.
    void flush() {
        files::write_all(STDERR_FILENO, buffer);
        buffer.clear();
    }
};

int fail(const std::string& message) {
    std::cerr << "debrief: " << message << '\n';
    return failed;
}

int run(int argc, char** argv) {
    arguments args;
    // Starting at 256 keeps the long options clear of every character getopt_long can return, such
    // as 'o', ':' and '?'.
    enum { help_option = 256, version_option };
    constexpr option long_options[] = {
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below say it in one line
    // The leading colon in ":o:" makes a missing argument come back as ':' instead of '?', which
    // gives it a message of its own.
    for (int c; (c = getopt_long(argc, argv, ":o:", long_options, nullptr)) != -1;) {
        switch (c) {
            case help_option:
                std::cout << usage;
                // Flushed here so that a failed write shows in the exit status.
                return std::cout.flush() ? exact : failed;
            case version_option:
                std::cout << "debrief " << project::version << "\n";
                return std::cout.flush() ? exact : failed;
            case 'o':
                if (args.to_file) return fail("-o given twice");
                args.to_file = true;
                args.output = optarg;
                break;
            case ':': return fail("-o needs a file name\n" + std::string(usage));
            default:
                return fail("unknown option " + files::shown_name(command_line::option_as_written(optopt, argv[optind - 1])) +
                            "\n" + usage);
        }
    }
    const std::vector<std::string> inputs(argv + optind, argv + argc);
    if (inputs.size() != 1) return fail(std::string(inputs.empty() ? "no" : "more than one") + " briefing file given\n" + usage);
    args.input = inputs.front();
    const std::string shown_input = files::shown_name(args.input);
    if (args.to_file && files::entry_exists(args.output)) return fail(files::shown_name(args.output) + " already exists");

    const auto file = files::read_whole_file(files::find_briefing_file(args.input));
    if (!file) return fail("cannot read " + shown_input + ": " + std::strerror(errno));
    loss_lines losses;
    const format::loss_sink lost = [&](const format::loss& l) { losses.add(shown_input, l); };
    // The source streams out as it is written: into the new file, or to standard output.
    std::optional<files::new_file> output;
    if (args.to_file) output.emplace(args.output);
    int stdout_error = 0;
    const auto to_stdout = [&](std::string_view piece) {
        // Only the first error is kept, and later pieces are dropped. errno is saved at once
        // because later calls, such as flushing the losses, may overwrite it.
        if (stdout_error == 0 && !files::write_all(STDOUT_FILENO, piece)) stdout_error = errno;
    };
    // On a terminal the source shows a mission's control bytes rather than sending them.
    std::optional<files::terminal_text> shown;
    if (!output && os::standard_output_is_a_terminal()) shown.emplace();
    const auto out = [&](std::string_view piece) {
        if (output)
            output->write(piece);
        else if (shown)
            to_stdout(shown->visible(piece));
        else
            to_stdout(piece);
    };
    bool lossy_source = false;
    try {
        lossy_source = debrief::decompile(file->bytes(), lost, out,
                                          [&](std::size_t read) { file->release_before(read); });
    } catch (const format::unreadable_file& error) {
        return fail(shown_input + ": " + error.what());
    }
    // Must follow the last piece and precede the check of stdout_error, so that a failure here
    // counts too.
    if (shown) to_stdout(shown->rest());
    // Comes before the output checks, so the losses are reported even when writing the source
    // failed.
    losses.flush();
    if (output) {
        if (const auto error = files::write_failure(output->finish(), args.output)) return fail(*error);
    } else if (stdout_error != 0) {
        return fail(std::string("cannot write standard output: ") + std::strerror(stdout_error));
    }
    // Reached only once the output is written: a lossy run whose output fails returns 1, not 2.
    return lossy_source ? lossy : exact;
}

}  // namespace

int main(int argc, char** argv) {
    os::choose_heaps();
    files::end_when_a_mapped_file_shrinks("debrief: the briefing file was cut short while it was read\n");
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "debrief: out of memory\n";
        return failed;
    }
}

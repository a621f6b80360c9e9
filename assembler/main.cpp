// drevolt: assembles a briefing source into the briefing file beside it (source path + "RF").
// Standard output carries what the old tool printed, unchanged; everything new, the located
// diagnostics first, goes to standard error.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "assembler/assemble.h"
#include "assembler/writer.h"
#include "command_line/option_spelling.h"
#include "files/shown_names.h"
#include "files/terminal_text.h"
#include "files/whole_files.h"
#include "project_info.h"
#include "system/heap.h"
#include "system/terminal_output.h"

namespace {

// The numbers are not in order of gravity: an error (1) outranks warnings (2), so statuses cannot
// be merged by taking the larger.
constexpr int clean = 0, failed = 1, warned = 2;

constexpr std::string_view old_usage = "drevolt syntax:\ndrevolt file_name.b\n\n";

constexpr std::string_view usage =
    "Usage: drevolt [-f] [--strict] [-o FILE] SOURCE\n"
    "       drevolt --check [-q] [--strict] SOURCE...\n";

constexpr std::string_view help =
    "Assembles the briefing source SOURCE into the briefing file SOURCE followed by \"RF\"\n"
    "(mission.b gives mission.bRF). Warnings and errors are also told on standard error, each\n"
    "with the file, line and column it concerns.\n"
    "\n"
    "  -o FILE      write the briefing file to FILE\n"
    "  -f, --force  replace a regular file that stands at the output path\n"
    "  -c, --check  read and check each SOURCE, writing nothing\n"
    "  -q, --quiet  print only the diagnostics\n"
    "      --strict   count every warning as an error: status 1, and no briefing file\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 the briefing file was written (warnings do not count); 1 an error.\n"
    "With --check: 0 nothing was found, 2 only warnings, 1 an error or a source that cannot be\n"
    "read.\n"
    "With --strict a warning gives 1 as an error does, with --check as without.\n";

// Filled by run. An empty output stands for "not given", and assemble_source then derives the path
// from the source.
struct options {
    std::string output;
    bool force = false, check = false, quiet = false, strict = false;
    std::vector<std::string> sources;
};

// A stream that takes everything and keeps nothing, for -q.
std::ostream nowhere(nullptr);

// Stays 0 when the stream went bad outside flush_stdout; main then tells of the failure without a
// reason.
int stdout_error = 0;  // why standard output failed, taken when the failure is first seen
// Repeats options::quiet at file level, because main must still know it after an exception has
// left run and its options are gone.
bool quiet = false;    // -q: nothing goes to standard output, whatever happens

// Standard output goes out ahead of what follows on standard error; a failure is remembered
// and told at the end.
void flush_stdout() {
    // Testing good() first keeps the reason of the first failure: once the stream is bad, later
    // calls leave stdout_error alone, whatever errno holds by then.
    if (std::cout.good() && !std::cout.flush()) stdout_error = errno;
}

// Every file name in a message is shown as files::shown_name shows it.
void tell(const std::vector<assembler::diagnostic>& diagnostics, const std::string& file) {
    // main unties the two streams, so without this flush the diagnostics could overtake text still
    // waiting in the buffer of std::cout.
    flush_stdout();
    const std::string shown = files::shown_name(file);
    for (const auto& d : diagnostics) std::cerr << assembler::render(d, shown);
}

// A one-line error on standard error about a file as a whole.
void file_error(const std::string& file, const std::string& message) {
    flush_stdout();
    std::cerr << files::shown_name(file) << ": error: " << message << '\n';
}

// Errors and notes are left out, so a warning with two notes behind it counts once.
std::size_t warnings_among(const std::vector<assembler::diagnostic>& diagnostics) {
    return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(), [](const auto& d) {
        return d.level == assembler::severity::warning;
    }));
}

// Under --strict a source with warnings fails as one with an error does; one line says why.
bool fails_strictly(const options& o, const std::string& path, std::size_t warnings, std::string_view outcome) {
    // A true result has already printed its line, so call this once for a source and after tell,
    // to put the reason below the warnings. The outcome is appended as it stands and brings its
    // own separator: three warnings with "; no briefing file is written" give "--strict counts the
    // 3 warnings as errors; no briefing file is written".
    if (!o.strict || warnings == 0) return false;
    const std::string counted = warnings == 1 ? "the warning as an error" : "the " + std::to_string(warnings) + " warnings as errors";
    file_error(path, "--strict counts " + counted + std::string(outcome));
    return true;
}

constexpr const char* not_regular = "is not a regular file; -f replaces only a regular file";

int check_sources(const options& o) {
    int status = clean;
    for (const std::string& path : o.sources) {
        const auto source = files::read_whole_file(path, true);
        if (!source) {
            file_error(path, std::string("cannot open: ") + std::strerror(errno));
            status = failed;
            continue;
        }
        std::vector<assembler::diagnostic> found;
        bool error = false;
        try {
            // As when the file is written: the texts stay in the source, each made only for a
            // check that needs it, and what is read goes.
            assembler::reading_options options;
            options.consumed = [&](std::size_t from, std::size_t to) { source->release_range(from, to); };
            options.texts_in_source = true;
            found = assembler::read_and_check(source->text(), nowhere, options).diagnostics;
        } catch (const assembler::assembly_error& e) {
            found = e.diagnostics;
            error = true;
        }
        tell(found, path);
        const std::size_t warnings = warnings_among(found);
        if (error || fails_strictly(o, path, warnings, ""))
            status = failed;
        else if (warnings > 0 && status == clean)
            status = warned;
        if (o.quiet) continue;
        std::cout << files::shown_name(path) << ": ";
        if (error) std::cout << "error" << (warnings > 0 ? ", " : "");
        if (warnings > 0) std::cout << warnings << (warnings == 1 ? " warning" : " warnings");
        if (!error && warnings == 0) std::cout << "no problems found";
        std::cout << '\n';
    }
    return status;
}

int assemble_source(const options& o) {
    std::ostream& out = o.quiet ? nowhere : std::cout;
    const std::string& source_path = o.sources.front();
    const std::string output_path = o.output.empty() ? source_path + "RF" : o.output;

    const auto source = files::read_whole_file(source_path, true);
    if (!source) {
        const int error = errno;
        out << "Cannot open file " << files::shown_name(source_path) << '\n';
        file_error(source_path, std::string("cannot open: ") + std::strerror(error));
        return failed;
    }
    if (files::entry_exists(output_path) && !(o.force && files::replaceable(output_path))) {
        out << "File " << files::shown_name(output_path) << " already exists\n";
        file_error(output_path, o.force ? not_regular : "already exists; -f replaces a regular file");
        return failed;
    }

    out << "**\n** X-Wing briefing file assembler.\n** Rebuilt for today's systems " << project::credit
        << ".\n** 8/30/93 Version 1.0b\n**\n";
    // The briefing file is written while the checks run; an error of reading leaves none.
    std::optional<files::new_file> output;
    const auto write = [&](const format::mission& mission, const assembler::texts_in_source* texts) {
        output.emplace(output_path, o.force ? files::replacing::a_regular_file : files::replacing::nothing);
        if (output->created())
            assembler::write_briefing(mission, [&](std::string_view bytes) { output->write(bytes); }, texts);
    };
    try {
        assembler::reading_options options;
        options.consumed = [&](std::size_t from, std::size_t to) { source->release_range(from, to); };
        options.meanwhile = write;
        options.reading_again = [&] { output.reset(); };  // its blocks and threads, and a file never named
        options.texts_in_source = true;
        const auto checked = assembler::read_and_check(source->text(), out, options);
        tell(checked.diagnostics, source_path);
        // The file written meanwhile is dropped: it never gets its name.
        if (fails_strictly(o, source_path, warnings_among(checked.diagnostics), "; no briefing file is written"))
            return failed;
    } catch (const assembler::assembly_error& error) {
        out << error.what();
        tell(error.diagnostics, source_path);
        return failed;
    }
    const auto written = output->finish();
    switch (written.status) {
        case files::write_status::done: break;
        case files::write_status::exists:
            out << "File " << files::shown_name(output_path) << " already exists\n";
            file_error(output_path, o.force ? not_regular : "already exists");
            return failed;
        case files::write_status::cannot_create:
            out << "Could not create file " << files::shown_name(output_path) << '\n';
            file_error(output_path, "cannot create: " + files::error_text(written.error));
            return failed;
        case files::write_status::read_only:  // only an edit leaves a read-only file
        case files::write_status::cannot_write:
            out << "Could not write file " << files::shown_name(output_path) << '\n';
            file_error(output_path, "cannot write: " + files::error_text(written.error));
            return failed;
    }
    out << "\n\nAssembly finished!";
    return clean;
}

// Returns the status as well, so that run can leave with a single return statement.
int bad_arguments(const std::string& message) {
    flush_stdout();
    std::cerr << "drevolt: " << message << '\n' << usage << "Try 'drevolt --help' for more information.\n";
    return failed;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::cout << old_usage;
        return failed;
    }
    enum { help_option = 256, version_option, strict_option };
    constexpr option long_options[] = {
        {"force", no_argument, nullptr, 'f'},   {"check", no_argument, nullptr, 'c'},
        {"quiet", no_argument, nullptr, 'q'},   {"output", required_argument, nullptr, 'o'},
        {"strict", no_argument, nullptr, strict_option}, {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    options o;
    opterr = 0;  // the messages below say it in one line
    for (int c; (c = getopt_long(argc, argv, ":fcqo:", long_options, nullptr)) != -1;) {
        switch (c) {
            case 'f': o.force = true; break;
            case 'c': o.check = true; break;
            case 'q': o.quiet = quiet = true; break;
            case 'o': o.output = optarg; break;
            case strict_option: o.strict = true; break;
            case help_option: std::cout << usage << help; return clean;
            case version_option: std::cout << "drevolt " << project::version << '\n'; return clean;
            case ':':
                return bad_arguments("option " + files::quoted_name(command_line::option_as_written(optopt, argv[optind - 1])) +
                                     " needs a file name");
            default: {
                const std::string option = command_line::option_as_written(optopt, argv[optind - 1]);
                const std::string name = option.substr(0, option.find('='));
                const bool known = std::any_of(std::begin(long_options), std::end(long_options),
                                               [&](const struct option& l) { return l.name && "--" + std::string(l.name) == name; });
                return bad_arguments(known ? "option " + files::quoted_name(name) + " takes no value"
                                           : "unknown option " + files::quoted_name(option));
            }
        }
    }
    o.sources.assign(argv + optind, argv + argc);
    if (o.sources.empty()) return bad_arguments("no source given");
    return o.check ? check_sources(o) : assemble_source(o);
}

}  // namespace

int main(int argc, char** argv) {
    os::grow_heap_in_large_steps();  // for the threads that read ahead
    os::choose_heaps();
    files::end_when_a_mapped_file_shrinks("drevolt: error: the source was cut short while it was read\n");
    std::ios::sync_with_stdio(false);  // every message goes through the streams
    std::cerr.tie(nullptr);            // standard output is flushed where it is checked
    // On a terminal the dump shows a mission's control bytes rather than sending them.
    std::streambuf* const plain = std::cout.rdbuf();
    std::optional<files::terminal_buffer> shown;
    if (os::standard_output_is_a_terminal()) std::cout.rdbuf(&shown.emplace(plain));
    int status = failed;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        if (!quiet) std::cout << "Out of memory.\n";
        std::cerr << "drevolt: error: out of memory\n";
    }
    if (shown) {
        shown.reset();
        const auto state = std::cout.rdstate();  // which a new buffer would clear
        std::cout.rdbuf(plain);
        std::cout.setstate(state);
    }
    flush_stdout();
    if (!std::cout) {
        std::cerr << "drevolt: error: cannot write standard output"
                  << (stdout_error ? std::string(": ") + std::strerror(stdout_error) : std::string()) << '\n';
        return failed;
    }
    return status;
}

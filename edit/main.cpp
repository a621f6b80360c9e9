// briefedit: applies one edit to a briefing source, written back byte for byte but for the change.
#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/option_spelling.h"
#include "edit/edit.h"
#include "edit/edit_forms.h"
#include "edit/unified_diff.h"
#include "files/shown_names.h"
#include "files/whole_files.h"
#include "project_info.h"

namespace {

// Exit statuses. Bad arguments share 1 with refusals and failed writes, as the help text promises.
constexpr int done = 0, failed = 1;

constexpr std::string_view usage = "Usage: briefedit [-n] [-f] SOURCE EDIT ARGS...\n";

std::string help() {
    std::string out =
        "Applies one edit to the briefing source SOURCE and writes it back whole: only the numbers\n"
        "or lines the edit names change. Pages count from 1, a page's commands from 0, tags from 0\n"
        "and texts from 1. The edits:\n";
    // The list is built from the same table that edit_of searches, so a new row in `forms` shows
    // up here by itself.
    for (const auto& form : edit::forms) {
        const std::string usage_line = "  " + edit::usage_of(form);
        // Pads the usage to column 36: "  shift PAGE FROM BY" is 20 long and gets 16 spaces. The
        // size test comes first because the subtraction is unsigned and would wrap for a longer
        // line, which gets one space instead.
        out += usage_line + std::string(usage_line.size() < 36 ? 36 - usage_line.size() : 1, ' ') + std::string(form.does) + "\n";
    }
    return out +
           "\n"
           "  -n, --dry-run  print the change as a unified diff and write nothing\n"
           "  -f, --force    edit a source even when it is read-only\n"
           "      --help     display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "Options come before SOURCE; what follows it is the edit, negative numbers included.\n"
           "Times and shifts are in ticks, or in seconds with an s (2s, 1.5s, -1s): at 18.2 ticks a\n"
           "second, rounded toward zero.\n"
           "Exit status: 0 the edit was made (or shown); 1 it was refused or failed.\n";
}

// Every file name in a message is shown as files::shown_name shows it.
int fail(const std::string& path, const std::string& message) {
    // Returns the exit status as well as printing, so that a caller can report and leave in one
    // statement.
    std::cerr << files::shown_name(path) << ": error: " << message << '\n';
    return failed;
}

// For errors in the command line itself, which repeat the usage; errors met while working on the
// source go through fail or fail_at without it.
int bad_arguments(const std::string& message) {
    std::cerr << "briefedit: " << message << '\n' << usage << "Try 'briefedit --help' for more information.\n";
    return failed;
}

int fail_at(const std::string& path, const assembler::diagnostic& d) {
    std::cerr << files::shown_name(path) << ':' << d.line << ':' << d.column << ": error: " << d.message << '\n';
    return failed;
}

// One line for a refusal: a source or edited source that does not read is told at its error.
int refused(const std::string& path, const edit::refusal& why) {
    const auto* error = edit::source_error(why);
    return error ? fail_at(path, *error) : fail(path, why.reason);
}

// Reads the source, applies the edit in memory, then either prints the diff or replaces the file.
// Every refusal returns before the write, so a refused edit leaves the file as it was.
int edit_file(const std::string& path, const edit::any_edit& change, bool dry_run, bool force) {
    // Read into memory, once any save in place has settled.
    const auto file = files::read_settled_file(path);
    // errno still holds the reason for the failed read here, so no call that could change it may
    // come between the read and these two tests.
    if (!file && errno == EAGAIN) return fail(path, "kept changing while it was read; nothing written, edit it again");
    if (!file) return fail(path, std::string("cannot open: ") + std::strerror(errno));
    // The bytes as read serve three times: as the input of the edit, as the old side of the diff,
    // and as what the file must still hold when it is replaced.
    const std::string before(file->text());
    auto result = edit::apply(before, change);
    if (const auto* why = std::get_if<edit::refusal>(&result)) return refused(path, *why);
    // A reference into `result`, which must therefore outlive every use of `after` below.
    const std::string& after = std::get<edit::edited>(result).source;
    if (dry_run) {
        // The flush makes a failed write, such as one to a full disk, show in the stream's state,
        // which the next line turns into the exit status.
        std::cout << edit::unified_diff(before, after, files::shown_name(path)) << std::flush;
        return std::cout ? done : fail(path, "cannot write standard output");
    }
    // Passing `before` along lets a change made by someone else since the read be noticed; that
    // comes back as an empty result, and their version is not overwritten.
    const auto written = files::write_replacing_file_holding(path, after, before, force);
    if (!written) return fail(path, "changed since it was read; nothing written, edit it again");
    // There is no default, so a compiler that checks switches over enums can point out a status
    // added later; the return after the switch covers a value not named here.
    switch (written->status) {
        case files::write_status::done: return done;
        case files::write_status::exists: return fail(path, "is not a regular file; only a regular file is edited");
        case files::write_status::cannot_create:
            return fail(path, "cannot create a file beside it: " + files::error_text(written->error));
        case files::write_status::cannot_write: return fail(path, "cannot write: " + files::error_text(written->error));
        case files::write_status::read_only:
            std::cerr << *files::write_failure(*written, path) << '\n';
            return failed;
    }
    return failed;
}

int run(int argc, char** argv) {
    // Starting at 256 keeps these values above every character code, so they cannot collide with
    // 'n', 'f' or the '?' that getopt_long returns for an error.
    enum { help_option = 256, version_option };
    constexpr option long_options[] = {
        {"dry-run", no_argument, nullptr, 'n'},
        {"force", no_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    bool dry_run = false, force = false;
    opterr = 0;  // the messages below say it in one line
    // '+': options end at SOURCE, so "shift 1 100 -20" is read as an edit.
    for (int c; (c = getopt_long(argc, argv, "+nf", long_options, nullptr)) != -1;) {
        switch (c) {
            case 'n': dry_run = true; break;
            case 'f': force = true; break;
            // Leaves at once, so neither a source nor an edit needs to be given with it.
            case help_option: std::cout << usage << help(); return done;
            case version_option: std::cout << "briefedit " << project::version << '\n'; return done;
            default: return bad_arguments("unknown option " + files::quoted_name(command_line::option_as_written(optopt, argv[optind - 1])));
        }
    }
    if (optind >= argc) return bad_arguments("no source given");
    const std::string path = argv[optind];
    // For "briefedit -n SOURCE shift 1 100 -20", optind is 2 and the words are "shift", "1", "100"
    // and "-20". With nothing after SOURCE the range is empty, which edit_of answers with the list
    // of edits. The views point into argv, which lasts for the whole run.
    const std::vector<std::string_view> words(argv + optind + 1, argv + argc);
    // The edit is parsed before the source is opened, so a mistyped argument is reported even when
    // the file does not exist.
    auto change = edit::edit_of(words);
    if (const auto* why = std::get_if<std::string>(&change)) return bad_arguments(*why);
    return edit_file(path, std::get<edit::any_edit>(change), dry_run, force);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A plain literal, so reporting the lack of memory does not need to build a string first.
        std::cerr << "briefedit: error: out of memory\n";
        return failed;
    }
}

// debrief: turns a briefing file back into the briefing source that assembles to it.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "debrief/debrief.h"
#include "files/find_briefing.h"
#include "files/whole_files.h"
#include "project_info.h"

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
    bool to_file = false;
};

// An error text for a failed write of `path`, or nothing.
std::optional<std::string> write_new_file(const std::string& path, std::string_view bytes) {
    const auto result = files::write_new_file(path, bytes);
    switch (result.status) {
        case files::write_status::done: return std::nullopt;
        case files::write_status::exists: return path + " already exists";
        case files::write_status::cannot_create:
            return "cannot create a file beside " + path + ": " + std::strerror(result.error);
        case files::write_status::cannot_write:
            return "cannot write " + path + ": " + std::strerror(result.error);
    }
    return std::nullopt;
}

int fail(const std::string& message) {
    std::cerr << "debrief: " << message << '\n';
    return failed;
}

int run(int argc, char** argv) {
    arguments args;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << usage;
            return std::cout.flush() ? exact : failed;
        }
        if (a == "--version") {
            std::cout << "debrief " << project::version << "\n";
            return std::cout.flush() ? exact : failed;
        }
        if (a == "-o") {
            if (i + 1 == argc) return fail("-o needs a file name\n" + std::string(usage));
            if (args.to_file) return fail("-o given twice");
            args.to_file = true;
            args.output = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a + "\n" + usage);
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.size() != 1) return fail(std::string(inputs.empty() ? "no" : "more than one") + " briefing file given\n" + usage);
    args.input = inputs.front();
    if (args.to_file && files::entry_exists(args.output)) return fail(args.output + " already exists");

    const auto file = files::read_whole_file(files::find_briefing_file(args.input));
    if (!file) return fail("cannot read " + args.input + ": " + std::strerror(errno));
    debrief::decompiled result;
    try {
        result = debrief::decompile(*file);
    } catch (const format::unreadable_file& error) {
        return fail(args.input + ": " + error.what());
    }
    for (const auto& loss : result.losses) std::cerr << args.input << ": lost " << format::describe(loss) << "\n";

    if (args.to_file) {
        if (const auto error = write_new_file(args.output, result.source)) return fail(*error);
    } else if (!files::write_all(STDOUT_FILENO, result.source)) {
        return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return result.losses.empty() ? exact : lossy;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "debrief: out of memory\n";
        return failed;
    }
}

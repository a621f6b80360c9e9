// debrief: turns a briefing file back into the briefing source that assembles to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "debrief.h"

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

std::optional<std::vector<std::uint8_t>> read_whole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = errno;
            close(fd);
            errno = error;
            if (got < 0) return std::nullopt;
            return bytes;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Moves `from` to `to` only when nothing stands at `to` (errno EEXIST otherwise); hard links
// serve where the file system cannot rename that way.
bool move_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

// The whole source appears at `path` at once or nothing does: it is written beside it under a
// temporary name and moved into place without replacing anything. An error text, or nothing.
std::optional<std::string> write_new_file(const std::string& path, std::string_view bytes) {
    std::string temporary = path.substr(0, path.rfind('/') + 1) + ".debrief-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return "cannot create a file beside " + path + ": " + std::strerror(errno);
    const mode_t mask = umask(0);
    umask(mask);
    bool complete = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
    const int write_error = errno;
    complete = close(fd) == 0 && complete;
    if (!complete) {
        unlink(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(write_error);
    }
    if (move_without_replacing(temporary, path)) return std::nullopt;
    const int error = errno;
    unlink(temporary.c_str());
    return error == EEXIST ? path + " already exists" : "cannot write " + path + ": " + std::strerror(error);
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;  // dangling links count too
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
            std::cout << "debrief 1.0\n";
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
    if (args.to_file && entry_exists(args.output)) return fail(args.output + " already exists");

    const auto file = read_whole(args.input);
    if (!file) return fail("cannot read " + args.input + ": " + std::strerror(errno));
    debrief::decompiled result;
    try {
        result = debrief::decompile(*file);
    } catch (const debrief::unreadable_file& error) {
        return fail(args.input + ": " + error.what());
    }
    for (const auto& loss : result.losses) std::cerr << args.input << ": lost " << loss << '\n';

    if (args.to_file) {
        if (const auto error = write_new_file(args.output, result.source)) return fail(*error);
    } else if (!write_all(STDOUT_FILENO, result.source)) {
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

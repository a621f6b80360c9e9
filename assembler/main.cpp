// drevolt: assembles a briefing source into the briefing file beside it (source path + "RF").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "assemble.h"

namespace {

constexpr const char* credit = "Rebuilt for today's systems by the briefing tools project.";

std::optional<std::string> read_whole(int fd) {
    std::string bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) return bytes;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Moves `from` to `to` only when nothing stands at `to`; hard links serve where the file
// system cannot rename that way. Sets errno to EEXIST when `to` exists.
bool move_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

enum class written { done, exists, cannot_create, cannot_write };

// The whole file appears at `path` at once, or nothing does: it is written beside it under a
// temporary name first, so a failure or a kill never leaves a partial briefing file there.
written write_new_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary = path.substr(0, path.rfind('/') + 1) + ".drevolt-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return written::cannot_create;
    const mode_t mask = umask(0);
    umask(mask);
    const bool complete = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, bytes);
    if (close(fd) != 0 || !complete) {
        unlink(temporary.c_str());
        return written::cannot_write;
    }
    if (move_without_replacing(temporary, path)) return written::done;
    const bool exists = errno == EEXIST;
    unlink(temporary.c_str());
    return exists ? written::exists : written::cannot_create;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;  // unreadable files and dangling links count too
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::cout << "drevolt syntax:\ndrevolt file_name.b\n\n";
        return 1;
    }
    const std::string source_path = argv[1];
    const std::string output_path = source_path + "RF";

    const int fd = open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cout << "Cannot open file " << source_path << '\n';
        return 1;
    }
    if (entry_exists(output_path)) {
        close(fd);
        std::cout << "File " << output_path << " already exists\n";
        return 1;
    }
    const auto source = read_whole(fd);
    close(fd);
    if (!source) {
        std::cout << "Cannot open file " << source_path << '\n';
        return 1;
    }

    std::cout << "**\n** X-Wing briefing file assembler.\n** " << credit
              << "\n** 8/30/93 Version 1.0b\n**\n";
    std::vector<std::uint8_t> briefing;
    try {
        briefing = assembler::assemble(*source, std::cout);
    } catch (const assembler::assembly_error& error) {
        std::cout << error.what();
        return 1;
    }

    switch (write_new_file(output_path, briefing)) {
        case written::done: break;
        case written::exists: std::cout << "File " << output_path << " already exists\n"; return 1;
        case written::cannot_create: std::cout << "Could not create file " << output_path << '\n'; return 1;
        case written::cannot_write: std::cout << "Could not write file " << output_path << '\n'; return 1;
    }
    std::cout << "\n\nAssembly finished!";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);  // every message goes through std::cout
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "Out of memory.\n";
        return 1;
    }
}

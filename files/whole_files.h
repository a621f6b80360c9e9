// Whole files in and out, for the programs' shells: a file is read at once, and a new file
// appears whole at its path or not at all, never replacing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// Every byte of the file; nullopt (errno set) when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path);

// Writes every byte to an open descriptor, going on after interruptions.
bool write_all(int fd, std::string_view bytes);

// Anything standing at the path counts: unreadable files and dangling links too.
bool entry_exists(const std::string& path);

enum class write_status { done, exists, cannot_create, cannot_write };
struct write_result {
    write_status status;
    int error;  // errno of the failure, 0 when done
};

// Writes the bytes under a temporary name beside `path`, then moves them into place only when
// nothing stands there, so a failure or a kill never leaves a partial file at `path`.
write_result write_new_file(const std::string& path, std::string_view bytes);

}  // namespace files

namespace files {

// Writes the bytes under a temporary name beside `path`, then moves them over what stands
// there, which may only be a regular file (or nothing): a failure or a kill leaves the old
// file or the new one, whole. `exists` means something other than a regular file is there.
write_result write_replacing_file(const std::string& path, std::string_view bytes);

}  // namespace files

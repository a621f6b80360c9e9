// Opening a briefing file by the name asked for, with its extension matched case-blind in its
// folder (see briefing_names.h), for the programs' shells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace files {

// The path that opens for `path`: the file its folder holds under that name or, failing that,
// one whose ".brf" differs only in case. `path` itself when neither is there or the folder
// cannot be read, so that opening it reports why.
std::string find_briefing_file(const std::string& path);

// Every byte of the briefing file found for `path`; nothing when it is not a regular file or
// cannot be read (a folder, a pipe or a device could wait or run on for ever).
std::optional<std::vector<std::uint8_t>> read_briefing_file(const std::string& path);

}  // namespace files

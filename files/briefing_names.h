// Which file a briefing name opens. On the old system names were case-blind, so a briefing
// written as "raid.bRF" opened as "raid.brf"; here only the extension is matched that way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

inline constexpr std::string_view briefing_extension = ".brf";

// True when the name ends in ".brf" in any case.
bool has_briefing_extension(std::string_view name);

// The file name for a briefing name: ".brf" appended, unless the name already ends in it in
// any case.
std::string briefing_file_name(std::string_view name);

// Of the regular files in a folder, the one that opens for `wanted` (a name inside that
// folder): `wanted` itself when present; otherwise, for a name ending in ".brf", a file that
// differs from it only in the case of that extension, the first of them in byte order
// (capitals sort first: "raid.BRF" before "raid.bRF" before "raid.brf"). Nothing when none is.
std::optional<std::string> choose_briefing_file(const std::vector<std::string>& files_in_folder,
                                                std::string_view wanted);

}  // namespace files

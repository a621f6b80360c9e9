/*
 * A path is split at its last slash, its folder is listed, and choose_briefing_file picks from the
 * list. Whatever stops the search gives back the path as it was.
 */
#include "files/find_briefing.h"

#include <filesystem>
#include <system_error>

#include "files/briefing_names.h"
#include "files/whole_files.h"

namespace files {
namespace {

namespace fs = std::filesystem;

// The names of the regular files in a folder (links to them included); nothing when the
// folder cannot be read.
std::optional<std::vector<std::string>> regular_files_in(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error), end;
    if (error) return std::nullopt;
    std::vector<std::string> names;
    for (; it != end; it.increment(error)) {
        if (error) return std::nullopt;
        // An error of its own: an entry whose type cannot be told is left out and the listing goes
        // on.
        std::error_code status_error;
        if (it->is_regular_file(status_error)) names.push_back(it->path().filename().string());
    }
    // A failed increment makes the iterator equal to the end, so the loop stops and the error is
    // seen here.
    if (error) return std::nullopt;
    return names;
}

}  // namespace

std::string find_briefing_file(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash stays with the folder: "maps/raid.brf" gives "maps/" and "raid.brf", and
    // "/raid.brf" keeps its root.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    if (name.empty()) return path;
    const auto names = regular_files_in(folder.empty() ? fs::path(".") : fs::path(folder));
    if (!names) return path;
    const auto chosen = choose_briefing_file(*names, name);
    return chosen ? folder + *chosen : path;
}

std::optional<std::vector<std::uint8_t>> read_briefing_file(const std::string& path) {
    const std::string found = find_briefing_file(path);
    std::error_code error;
    if (!fs::is_regular_file(found, error)) return std::nullopt;
    return read_whole_file(found);
}

}  // namespace files

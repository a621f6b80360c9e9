/*
 * The folder is made or found, every path is checked, and the files are then written in order
 * while a guard counts those finished. Leaving before the guard is told `done` undoes that much.
 */
#include "files/file_set.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace files {

namespace {

// Until the whole set is written, leaving takes back what was made.
struct taking_back {
    // A reference, so the list must be declared before the guard and outlive it.
    const std::vector<std::string>& paths;
    std::size_t written = 0;
    std::string folder;  // empty when it was there before
    bool done = false;
    ~taking_back() {
        if (done) return;
        for (std::size_t k = 0; k < written; ++k) unlink(paths[k].c_str());
        // rmdir takes only an empty folder, so one in which something else has appeared stays.
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

}  // namespace

file_set_result write_new_files(const std::string& folder, const std::vector<std::string>& names,
                                const std::function<std::string(std::size_t)>& contents) {
    std::error_code error;
    const bool made = std::filesystem::create_directory(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return {{write_status::cannot_create, error ? error.value() : ENOTDIR}, folder};
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((std::filesystem::path(folder) / name).string());
    taking_back back{paths, 0, made ? folder : std::string()};
    for (const std::string& path : paths)
        if (entry_exists(path)) return {{write_status::exists, EEXIST}, path};
    // The count moves on only after a success: when the third file fails it is 2, and the third
    // path, perhaps another's file, is not unlinked.
    for (; back.written < paths.size(); ++back.written) {
        const write_result written = write_new_file(paths[back.written], contents(back.written));
        if (written.status != write_status::done) return {written, paths[back.written]};
    }
    back.done = true;
    return {{write_status::done, 0}, {}};
}

}  // namespace files

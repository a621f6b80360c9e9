#include "files/file_set.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "files/folders.h"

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
    namespace fs = std::filesystem;
    std::error_code error;
    // The set is made aside under a hidden name: a missing folder beside where it goes, named once
    // the set is in it, so that a kill leaves it absent rather than part filled; in a folder that
    // stands, a hidden one inside it, whose files move in at the end in a burst.
    const fs::path normal = fs::path(folder).lexically_normal();
    const fs::path named = normal.has_filename() ? normal : normal.parent_path();  // "pictures/" names pictures
    const bool missing = !entry_exists(folder);
    if (!missing && !fs::is_directory(folder, error)) return {{write_status::cannot_create, error ? error.value() : ENOTDIR}, folder};
    const std::string made = temporary_beside(missing ? named.string() : (named / "set").string());
    if (!fs::create_directory(made, error)) return {{write_status::cannot_create, error ? error.value() : EEXIST}, folder};
    std::vector<std::string> paths, shown;
    for (const std::string& name : names) {
        paths.push_back((fs::path(made) / name).string());
        shown.push_back((fs::path(folder) / name).string());
    }
    taking_back back{paths, 0, made};
    for (const std::string& path : shown)
        if (entry_exists(path)) return {{write_status::exists, EEXIST}, path};
    for (; back.written < paths.size(); ++back.written) {
        const write_result written = write_new_file(paths[back.written], contents(back.written));
        if (written.status != write_status::done) return {written, shown[back.written]};
    }
    sync_folder(made);
    if (missing) {
        if (!move_without_replacing(made, named.string(), true))
            return {{errno == EEXIST ? write_status::exists : write_status::cannot_create, errno}, folder};
        sync_folder(named.has_parent_path() ? named.parent_path().string() : ".");
        back.done = true;
        return {{write_status::done, 0}, {}};
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (move_without_replacing(paths[k], shown[k], false)) continue;
        const int why = errno;
        // Those moved in go back aside, to be taken back with the rest.
        for (std::size_t moved = 0; moved < k; ++moved) move_without_replacing(shown[moved], paths[moved], false);
        return {{why == EEXIST ? write_status::exists : write_status::cannot_create, why}, shown[k]};
    }
    rmdir(made.c_str());
    sync_folder(folder);
    back.done = true;
    return {{write_status::done, 0}, {}};
}

}  // namespace files

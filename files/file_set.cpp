#include "files/file_set.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace files {

namespace {

// Until the whole set is written, leaving takes back what was made.
struct taking_back {
    const std::vector<std::string>& paths;
    std::size_t written = 0;
    std::string folder;  // empty when it was there before
    bool done = false;
    ~taking_back() {
        if (done) return;
        for (std::size_t k = 0; k < written; ++k) unlink(paths[k].c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Moves the folder made aside to its name, unless something stands there by now.
bool move_folder_in(const std::string& aside, const std::string& folder) {
    if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system that cannot rename without replacing: a rename replaces only an empty folder.
    if (entry_exists(folder)) {
        errno = EEXIST;
        return false;
    }
    return rename(aside.c_str(), folder.c_str()) == 0;
}

}  // namespace

file_set_result write_new_files(const std::string& folder, const std::vector<std::string>& names,
                                const std::function<std::string(std::size_t)>& contents) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A folder that is missing is made aside under a hidden name and named once the set is in
    // it, so that a kill leaves it absent rather than part filled.
    const fs::path normal = fs::path(folder).lexically_normal();
    const fs::path named = normal.has_filename() ? normal : normal.parent_path();  // "pictures/" names pictures
    const bool missing = !entry_exists(folder);
    const std::string made = missing ? temporary_beside(named.string()) : std::string();
    if (missing ? !fs::create_directory(made, error) : !fs::is_directory(folder, error))
        return {{write_status::cannot_create, error ? error.value() : ENOTDIR}, folder};
    std::vector<std::string> paths, shown;
    for (const std::string& name : names) {
        paths.push_back((fs::path(missing ? made : folder) / name).string());
        shown.push_back((fs::path(folder) / name).string());
    }
    taking_back back{paths, 0, made};
    for (std::size_t k = 0; k < paths.size(); ++k)
        if (entry_exists(paths[k])) return {{write_status::exists, EEXIST}, shown[k]};
    for (; back.written < paths.size(); ++back.written) {
        const write_result written = write_new_file(paths[back.written], contents(back.written));
        if (written.status != write_status::done) return {written, shown[back.written]};
    }
    if (missing) {
        sync_folder(made);
        if (!move_folder_in(made, named.string()))
            return {{errno == EEXIST ? write_status::exists : write_status::cannot_create, errno}, folder};
        sync_folder(named.has_parent_path() ? named.parent_path().string() : ".");
    }
    back.done = true;
    return {{write_status::done, 0}, {}};
}

}  // namespace files

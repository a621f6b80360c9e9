// New files in one folder that appear all together or not at all.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "files/whole_files.h"

namespace files {

struct file_set_result {
    write_result result;
    std::string path;  // what a failure concerns: the folder, or one file of the set
};

// Makes the folder when it is missing, refuses the set when any of its names stands there
// already, and writes each file as write_new_file does, with the bytes `contents` gives for its
// number. The set is made aside in a hidden folder (".new-" and six characters): a missing
// folder is that one, named only once the whole set is in it, so that even a kill leaves it
// absent, never part filled; in a folder that stands, the hidden one stands inside it and its
// files move in at the end, so only a kill in that instant leaves part of the set. A failure (an
// exception too) removes the files of the set already written and the folder when it was made
// for them, so that a run again starts cleanly.
file_set_result write_new_files(const std::string& folder, const std::vector<std::string>& names,
                                const std::function<std::string(std::size_t)>& contents);

}  // namespace files

// Telling when a file was saved, whether the editor writes it in place or renames a new file
// over it.
#pragma once

#include <memory>
#include <string>

namespace os {

class file_watch {
public:
    explicit file_watch(const std::string& path);
    ~file_watch();
    file_watch(const file_watch&) = delete;
    file_watch& operator=(const file_watch&) = delete;

    // Waits up to `seconds` for a save, or, given `or_input`, until standard input has
    // something to read; true when a save was seen. False early too when a signal came (a
    // resize, say): the caller looks again.
    bool wait(double seconds, bool or_input = false);

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace os

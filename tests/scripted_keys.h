// A key source that plays a fixed list of keys and keeps a copy of the screen at every read,
// for driving the viewer without a terminal (tests, fuzzing, benchmarks).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "console/screen.h"

namespace viewer {

// Thrown by a read when every key of the script has been played.
struct script_ended : std::runtime_error {
    script_ended() : std::runtime_error("the key script ran out") {}
};

class scripted_keys : public console::key_source {
public:
    explicit scripted_keys(std::vector<console::key_code> keys, bool keep_screens = true)
        : keys_(std::move(keys)), keep_screens_(keep_screens) {}

    bool key_waiting(const console::screen&) override { return true; }  // a read always follows
    console::key_code read_key(const console::screen& s) override;

    // The screen as it stood at each read, the read that ended the script included.
    const std::vector<console::screen>& screens() const { return screens_; }
    std::size_t reads() const { return reads_; }

private:
    std::vector<console::key_code> keys_;
    bool keep_screens_;
    std::size_t reads_ = 0;
    std::vector<console::screen> screens_;
};

}  // namespace viewer

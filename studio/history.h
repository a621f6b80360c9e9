// The edits made in one studio, which undo and redo step through, behind the lock that whoever
// writes the source holds.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace studio {

// One edit, as the source's bytes before and after it.
struct edit_step {
    std::string before, after;
};

struct edit_history {
    std::vector<edit_step> steps;
    std::size_t made = 0;  // the first `made` steps stand; the rest were undone
};

// The edit goes after those that stand, and the undone ones go. While the steps hold more than
// `limit` bytes the oldest go first, the newest always kept.
void record(edit_history& history, edit_step step, std::size_t limit);

// The history, reached only while its lock is held: one edit, undo or redo at a time, its write
// of the source included.
class guarded_history {
public:
    class held {
    public:
        edit_history& operator*() const { return history_; }
        edit_history* operator->() const { return &history_; }

    private:
        friend class guarded_history;
        held(std::mutex& mutex, edit_history& history) : lock_(mutex), history_(history) {}
        std::unique_lock<std::mutex> lock_;
        edit_history& history_;
    };

    held hold() { return held(mutex_, history_); }

private:
    std::mutex mutex_;
    edit_history history_;
};

}  // namespace studio

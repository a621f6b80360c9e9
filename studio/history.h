// The edits made in one studio, which undo and redo step through, behind the lock that whoever
// writes the source holds.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

// One edit as the smallest change it made: at `offset`, `removed` gave way to `inserted`. Whole
// sources would hold two copies of a large source for each edit.
struct edit_step {
    std::size_t offset = 0;
    std::string removed, inserted;
};

// The change from `before` to `after`: what lies between their common start and common end.
edit_step step_between(std::string_view before, std::string_view after);
// The source after the step, from the source before it; and the reverse. Each takes the source
// the step was made from or gave, which the history's `left` vouches for.
std::string redone(std::string_view before, const edit_step& step);
std::string undone(std::string_view after, const edit_step& step);

struct edit_history {
    std::vector<edit_step> steps;
    std::size_t made = 0;  // the first `made` steps stand; the rest were undone
    // What the steps leave, as etag_of its bytes and its size: an undo or redo starts only from
    // that source, which it rebuilds the other side of its step from.
    std::string left;
    std::size_t left_size = 0;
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

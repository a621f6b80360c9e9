/*
 * Stores an edit as the bytes that differ between two sources, and rebuilds either source from the
 * other and that step. record adds a step to the history and trims it by size. The edit_history is
 * changed in place, so its lock must be held around the call.
 */
#include "studio/history.h"

#include <algorithm>

namespace studio {

edit_step step_between(std::string_view before, std::string_view after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t start = 0;
    while (start < shorter && before[start] == after[start]) ++start;
    // The common end stops at the common start: "aa" to "aaa" inserts one "a".
    std::size_t end = 0;
    while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end]) ++end;
    // "abcd" to "abXd" shares 2 bytes at the start and 1 at the end, which gives offset 2, removed
    // "c" and inserted "X". Equal sources give an empty step at their end.
    return {start, std::string(before.substr(start, before.size() - start - end)),
            std::string(after.substr(start, after.size() - start - end))};
}

namespace {

// `from` with `gone` at `offset` given way to `put`.
std::string replaced(std::string_view from, std::size_t offset, std::size_t gone, std::string_view put) {
    std::string out;
    // Needs offset + gone to be within from: the subtraction would wrap for a shorter source.
    out.reserve(from.size() - gone + put.size());
    out.append(from.substr(0, offset));
    out.append(put);
    out.append(from.substr(offset + gone));
    return out;
}

}  // namespace

std::string redone(std::string_view before, const edit_step& step) {
    return replaced(before, step.offset, step.removed.size(), step.inserted);
}

std::string undone(std::string_view after, const edit_step& step) {
    return replaced(after, step.offset, step.inserted.size(), step.removed);
}

void record(edit_history& history, edit_step step, std::size_t limit) {
    // With 5 steps and made 3, the two undone ones go here, so the new step becomes the last and
    // made again equals the number of steps.
    history.steps.resize(history.made);
    history.steps.push_back(std::move(step));
    ++history.made;
    std::size_t held = 0;
    for (const auto& s : history.steps) held += s.removed.size() + s.inserted.size();
    std::size_t dropped = 0;
    // With a limit of 10 and steps of 6, 5 and 4 bytes, held is 15; dropping the first leaves 9,
    // and made goes from 3 to 2.
    for (; history.steps.size() - dropped > 1 && held > limit; ++dropped)
        held -= history.steps[dropped].removed.size() + history.steps[dropped].inserted.size();
    history.steps.erase(history.steps.begin(), history.steps.begin() + static_cast<std::ptrdiff_t>(dropped));
    history.made -= dropped;
}

}  // namespace studio

/*
 * Compares two texts line by line and prints their difference as unified hunks. Equal lines at the
 * start and end are set aside first, and only the middle is marked as removed or added. The result
 * is one list of steps, each a marked line viewing into `before` or `after`, from which the hunks
 * are cut and numbered. This is no search for the shortest difference: it suits a single small
 * edit, and a larger change still gives a correct but longer diff.
 */
#include "edit/unified_diff.h"

#include <algorithm>
#include <vector>

namespace edit {
namespace {

// Each line with its newline, if it has one.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        // The end is one past the newline. Without one, find gives npos and min brings it back to
        // the last character: "a\nb" yields "a\n" and "b". An empty text has no lines.
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

struct step {
    char mark;  // ' ', '-' or '+'
    std::string_view line;
};

// Lines keep their newline, so a last line that only gained or lost one counts as changed, and the
// marker tells the two apart.
void put(std::string& out, const step& s) {
    out += s.mark;
    out += s.line;
    if (!s.line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unified_diff(std::string_view before, std::string_view after, std::string_view name, int context) {
    const auto old_lines = lines_of(before), new_lines = lines_of(after);
    std::size_t same_start = 0;
    while (same_start < old_lines.size() && same_start < new_lines.size() && old_lines[same_start] == new_lines[same_start])
        ++same_start;
    std::size_t same_end = 0;
    // Bounded by what the common start left over, so no line counts twice. From two equal lines to
    // three, same_start is 2 and same_end 0, which leaves one added line.
    while (same_end < old_lines.size() - same_start && same_end < new_lines.size() - same_start &&
           old_lines[old_lines.size() - 1 - same_end] == new_lines[new_lines.size() - 1 - same_end])
        ++same_end;
    std::vector<step> steps;
    for (std::size_t k = 0; k < same_start; ++k) steps.push_back({' ', old_lines[k]});
    const std::size_t old_middle = old_lines.size() - same_start - same_end;
    const std::size_t new_middle = new_lines.size() - same_start - same_end;
    // With equally many lines in both middles, lines are paired by position, so unchanged ones
    // between two changed ones stay as context.
    if (old_middle == new_middle) {
        // Each run of lines that differ: its old lines, then its new ones.
        for (std::size_t k = same_start; k < same_start + old_middle;) {
            if (old_lines[k] == new_lines[k]) {
                steps.push_back({' ', old_lines[k++]});
                continue;
            }
            std::size_t end = k;
            while (end < same_start + old_middle && old_lines[end] != new_lines[end]) ++end;
            for (std::size_t j = k; j < end; ++j) steps.push_back({'-', old_lines[j]});
            for (std::size_t j = k; j < end; ++j) steps.push_back({'+', new_lines[j]});
            k = end;
        }
    } else {
        // The counts differ, so positions no longer pair up: the whole old middle goes out and the
        // whole new one comes in.
        for (std::size_t k = same_start; k < same_start + old_middle; ++k) steps.push_back({'-', old_lines[k]});
        for (std::size_t k = same_start; k < same_start + new_middle; ++k) steps.push_back({'+', new_lines[k]});
    }
    for (std::size_t k = old_lines.size() - same_end; k < old_lines.size(); ++k) steps.push_back({' ', old_lines[k]});

    // Hunks: each change with `context` lines around it, joined where their context meets.
    std::string out;
    const auto reach = static_cast<std::size_t>(std::max(context, 0));
    std::size_t old_line = 1, new_line = 1;  // of steps[k]
    // The old and new line number at each step. An added line doesn't advance the old count, nor a
    // removed one the new.
    std::vector<std::size_t> old_at(steps.size()), new_at(steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
        old_at[k] = old_line;
        new_at[k] = new_line;
        if (steps[k].mark != '+') ++old_line;
        if (steps[k].mark != '-') ++new_line;
    }
    for (std::size_t k = 0; k < steps.size();) {
        if (steps[k].mark == ' ') {
            ++k;
            continue;
        }
        const std::size_t first = k > reach ? k - reach : 0;
        std::size_t last = k;  // the last change of the hunk
        // `last` moves as changes are found, so the hunk grows through a chain of nearby ones.
        // With a context of 3 and a change at step 10, one at 16 joins; one at 17 starts its own
        // hunk at 14, just where this one ends.
        for (std::size_t j = k; j < steps.size() && j <= last + 2 * reach; ++j)
            if (steps[j].mark != ' ') last = j;
        const std::size_t end = std::min(last + reach + 1, steps.size());
        std::size_t old_count = 0, new_count = 0;
        for (std::size_t j = first; j < end; ++j) {
            old_count += steps[j].mark != '+';
            new_count += steps[j].mark != '-';
        }
        // Written with the first hunk only, so equal texts give an empty string.
        if (out.empty()) out = "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
        // A side with no lines is numbered by the line before it, as diff does.
        const auto range = [](std::size_t at, std::size_t count) {
            // Adding two lines to an empty text gives "-0,0 +1,2".
            return std::to_string(count == 0 ? at - 1 : at) + "," + std::to_string(count);
        };
        out += "@@ -" + range(old_at[first], old_count) + " +" + range(new_at[first], new_count) + " @@\n";
        for (std::size_t j = first; j < end; ++j) put(out, steps[j]);
        // No change lies between `last` and `end`, so none is skipped.
        k = end;
    }
    return out;
}

}  // namespace edit

// Located diagnostics: what went wrong and where in the source, in the form compilers use.
// A diagnostic is made with a byte offset only; its line and column are worked out when the
// diagnostics are handed out, so reading a source never counts lines.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assembler {

enum class severity { error, warning, note };

// A change to the source that mends what a diagnostic reports: `length` bytes at `offset` (in
// the source as read, as the diagnostic's own offset) replaced by `text`. `title` says it in a
// few words for an editor's menu ("add 'end_cmds=400'").
struct source_fix {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string text{};
    std::string title{};
    bool operator==(const source_fix&) const = default;
};

struct diagnostic {
    severity level;
    std::size_t offset;  // into the source as read: byte 13 dropped, nothing after byte 26
    std::string message;
    // Filled by locate(): lines and columns count from 1, columns in characters with tabs to
    // the next multiple of 8.
    std::size_t line = 0;
    std::size_t column = 0;
    std::string line_text{};
    // Where the fix is known (a key near a known one, a missing line), the change that mends it.
    std::optional<source_fix> fix{};
    // The line gives fewer numbers than its key takes and takes the rest from the lines below,
    // so what follows it may read otherwise until it has them.
    bool borrows = false;
};

// Puts the diagnostics in the order of the source, each note staying behind the diagnostic it
// belongs to.
void sort_by_place(std::vector<diagnostic>& diagnostics);

// Fills in where each diagnostic stands in `text`, the source as read.
void locate(std::vector<diagnostic>& diagnostics, std::string_view text);

// The first error among `found` (an assembly error's diagnostics: the warnings met before it,
// then it with its notes), or nullptr when there is none.
const diagnostic* first_error(const std::vector<diagnostic>& found);

// "file:line:column: level: message", then the source line and a caret under the column.
std::string render(const diagnostic& d, std::string_view file_name);

// Where the line holding `at` begins, and the spaces and tabs it begins with.
std::size_t line_start(std::string_view text, std::size_t at);
std::string_view indentation(std::string_view text, std::size_t at);

// `pattern` with each "{}" replaced by the next of `values`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// The nearest of `candidates` to `word` within a small edit distance (letter case counts
// little), or an empty view.
std::string_view nearest(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace assembler

#include "assembler/diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <numeric>
#include <utility>

namespace assembler {
namespace {

constexpr std::size_t tab_width = 8;

constexpr std::string_view level_name(severity level) {
    constexpr std::string_view names[] = {"error", "warning", "note"};
    return names[static_cast<int>(level)];
}

// The line ends in text[from, to), eight bytes at a time: a large source may be counted
// through once for a diagnostic near its end.
std::size_t line_ends(std::string_view text, std::size_t from, std::size_t to) {
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
    constexpr std::uint64_t newlines = 0x0a0a0a0a0a0a0a0aull;
    std::size_t count = 0;
    for (; from + 8 <= to; from += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + from, 8);
        chunk ^= newlines;  // a line end is now a zero byte
        // The high bit of each byte that is zero, and of no other.
        const std::uint64_t zero = ~(((chunk & low7) + low7) | chunk | low7);
        count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);  // their sum
    }
    return count + static_cast<std::size_t>(std::count(text.begin() + static_cast<long>(from),
                                                       text.begin() + static_cast<long>(to), '\n'));
}

bool continues_character(unsigned char c) { return (c & 0xC0) == 0x80; }  // a UTF-8 follow-on byte

// The line as shown under the message: tabs spread to their stops, other control bytes blank.
std::string shown_line(std::string_view line) {
    std::string shown;
    std::size_t column = 0;
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            const std::size_t stop = (column / tab_width + 1) * tab_width;
            shown.append(stop - column, ' ');
            column = stop;
            continue;
        }
        shown += c < 32 || c == 127 ? ' ' : ch;
        if (!continues_character(c)) ++column;
    }
    return shown;
}

// Edit distance in which a change of letter case costs a third of a change.
int distance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i) * 3;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const char x = a[i - 1], y = b[j - 1];
            const int change = x == y ? 0 : std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) ? 1 : 3;
            row[j] = std::min({row[j] + 3, row[j - 1] + 3, diagonal + change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

// In place, through an order of indices: tens of thousands of diagnostics are never held twice,
// nor each group in a block of its own.
void sort_by_place(std::vector<diagnostic>& diagnostics) {
    const std::size_t n = diagnostics.size();
    std::vector<std::size_t> head(n), order(n);  // the offset of each one's group; who goes where
    for (std::size_t k = 0; k < n; ++k)
        head[k] = diagnostics[k].level != severity::note || k == 0 ? diagnostics[k].offset : head[k - 1];
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return head[a] < head[b]; });
    // Place k takes diagnostic order[k], one cycle of the order at a time.
    for (std::size_t start = 0; start < n; ++start) {
        if (order[start] == start) continue;
        diagnostic held = std::move(diagnostics[start]);
        std::size_t k = start;
        for (; order[k] != start; k = std::exchange(order[k], k)) diagnostics[k] = std::move(diagnostics[order[k]]);
        diagnostics[k] = std::move(held);
        order[k] = k;
    }
}

void locate(std::vector<diagnostic>& diagnostics, std::string_view text) {
    std::vector<std::size_t> order(diagnostics.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return diagnostics[a].offset < diagnostics[b].offset; });
    // One walk over the text for all of them, in the order of their offsets.
    std::size_t line = 1, counted_to = 0;
    for (const std::size_t k : order) {
        diagnostic& d = diagnostics[k];
        const std::size_t to = std::min(d.offset, text.size());
        line += line_ends(text, counted_to, to);
        counted_to = to;
        const std::size_t begins = line_start(text, to);
        const std::size_t line_end = std::min(text.find('\n', begins), text.size());
        // What stands at the start of a line is pointed at past its indentation.
        const auto blank = [&](std::size_t p) { return static_cast<unsigned char>(text[p]) <= ' '; };
        std::size_t at = std::min(d.offset, text.size());
        bool indented = true;
        for (std::size_t p = begins; p < at && indented; ++p) indented = blank(p);
        if (indented)
            while (at < line_end && blank(at)) ++at;
        d.line = line;
        d.line_text = text.substr(begins, line_end - begins);
        std::size_t column = 0;
        for (std::size_t p = begins; p < at; ++p) {
            const auto c = static_cast<unsigned char>(text[p]);
            if (c == '\t')
                column = (column / tab_width + 1) * tab_width;
            else if (!continues_character(c))
                ++column;
        }
        d.column = column + 1;
    }
}

const diagnostic* first_error(const std::vector<diagnostic>& found) {
    const auto first = std::find_if(found.begin(), found.end(), [](const diagnostic& d) { return d.level == severity::error; });
    return first != found.end() ? &*first : nullptr;
}

std::string render(const diagnostic& d, std::string_view file_name) {
    std::string out(file_name);
    out += ':' + std::to_string(d.line) + ':' + std::to_string(d.column) + ": ";
    out += level_name(d.level);
    out += ": " + d.message + '\n';
    out += shown_line(d.line_text) + '\n';
    out += std::string(std::max<std::size_t>(d.column, 1) - 1, ' ') + "^\n";
    return out;
}

std::size_t line_start(std::string_view text, std::size_t at) {
    return at == 0 ? 0 : text.rfind('\n', std::min(at, text.size()) - 1) + 1;  // npos + 1 is 0
}

std::string_view indentation(std::string_view text, std::size_t at) {
    const std::size_t begins = line_start(text, at);
    return text.substr(begins, std::min(text.find_first_not_of(" \t", begins), text.size()) - begins);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern.compare(k, 2, "{}") == 0 && value != values.end()) {
            out += *value++;
            ++k;
        } else {
            out += pattern[k];
        }
    }
    return out;
}

std::string_view nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string_view best;
    int best_distance = 0;
    for (const auto candidate : candidates) {
        const int d = distance(word, candidate);
        // At most two edits, and fewer than the word has characters.
        const int allowed = std::min<int>(6, 3 * static_cast<int>(std::min(word.size(), candidate.size())) - 1);
        if (d > allowed) continue;
        if (best.empty() || d < best_distance) {
            best = candidate;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace assembler

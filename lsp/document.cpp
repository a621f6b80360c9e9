/*
 * Keeps a text as bytes beside a table of the offsets where its lines start, and converts between
 * byte offsets and the editor's line and UTF-16 positions. Both conversions find the line in the
 * table and then walk it character by character, so the table must match the text: the constructor
 * and both replacements rebuild it whole. Comparing with a new text changes nothing here; it
 * yields edits whose positions all refer to the text as held.
 */
#include "lsp/document.h"

#include <algorithm>

namespace lsp {
namespace {

// The bytes of the UTF-8 sequence at `at` and the UTF-16 units it stands for; a byte that
// begins no whole sequence is one unit, as the editor's replacement character is.
struct character {
    std::size_t bytes, units;
};

// The lead byte gives the length; continuation bytes, C0, C1 and F5 upwards begin nothing. E2 82
// AC is 3 bytes and 1 unit, F0 9F 98 80 is 4 bytes and 2 units. At least one byte is taken, so the
// callers' loops move on even in malformed text.
character character_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                             : 0;
    if (length <= 1 || at + length > text.size()) return {1, 1};
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return {1, 1};
    return {length, length == 4 ? 2u : 1u};
}

}  // namespace

document::document(std::string text) : text_(std::move(text)) { index_lines(); }

void document::index_lines() {
    line_starts_.assign(1, 0);
    for (std::size_t k = 0; k < text_.size(); ++k) {
        const char c = text_[k];
        // A CR before an LF is left to that LF, so the pair breaks the line once: "a\r\nb\rc" has
        // starts 0, 3 and 5.
        if (c == '\n' || (c == '\r' && (k + 1 == text_.size() || text_[k + 1] != '\n'))) line_starts_.push_back(k + 1);
    }
}

std::size_t document::content_end(std::size_t line) const {
    std::size_t end = line + 1 < line_starts_.size() ? line_starts_[line + 1] : text_.size();
    const std::size_t start = line_starts_[line];
    if (end > start && text_[end - 1] == '\n') --end;
    if (end > start && text_[end - 1] == '\r') --end;
    return end;
}

std::size_t document::offset_of(position p) const {
    if (p.line >= line_starts_.size()) return text_.size();
    const std::size_t end = content_end(p.line);
    std::size_t at = line_starts_[p.line];
    // A position between the two units of a four-byte character ends up behind that character,
    // never inside its bytes.
    for (std::size_t units = 0; at < end && units < p.character;) {
        const character c = character_at(text_, at);
        at += c.bytes;
        units += c.units;
    }
    return std::min(at, end);
}

position document::position_of(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    // The first start beyond the offset belongs to the next line. Since the table begins with 0,
    // there is a line before it even for offset 0.
    const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(next - line_starts_.begin()) - 1;
    std::size_t units = 0;
    for (std::size_t at = line_starts_[line]; at < offset;) {
        const character c = character_at(text_, at);
        at += c.bytes;
        units += c.units;
    }
    return {line, units};
}

void document::replace(const text_range& r, std::string_view with) {
    const std::size_t from = offset_of(r.start);
    // A range whose end lies before its start becomes an insertion at the start. Both offsets are
    // taken before the text changes, while the line table still fits it.
    const std::size_t to = std::max(from, offset_of(r.end));
    text_.replace(from, to - from, with);
    index_lines();
}

void document::replace_all(std::string with) {
    text_ = std::move(with);
    index_lines();
}

std::vector<text_edit> document::edits_to(std::string_view now) const {
    const std::string_view was = text_;
    // A number is its digits and the sign before them.
    const auto digit = [](std::string_view t, std::size_t at) { return at < t.size() && t[at] >= '0' && t[at] <= '9'; };
    const auto in_number = [&](std::string_view t, std::size_t at) { return digit(t, at) || (at < t.size() && t[at] == '-'); };
    const auto number_end = [&](std::string_view t, std::size_t at) {
        if (at < t.size() && t[at] == '-') ++at;
        while (digit(t, at)) ++at;
        return at;
    };
    std::vector<text_edit> edits;
    const auto change = [&](std::size_t from, std::size_t to, std::string_view with) {
        edits.push_back({{position_of(from), position_of(to)}, std::string(with)});
    };
    // Both texts agree before `i` and `j`, from where they last met (`met`, in `was`) on alike.
    std::size_t i = 0, j = 0;
    for (std::size_t met = 0;;) {
        const auto parted = std::mismatch(was.begin() + static_cast<std::ptrdiff_t>(i), was.end(),
                                          now.begin() + static_cast<std::ptrdiff_t>(j), now.end());
        i = static_cast<std::size_t>(parted.first - was.begin());
        j = static_cast<std::size_t>(parted.second - now.begin());
        if (i == was.size() && j == now.size()) return edits;
        // Walks back to the number's beginning, but not past `met`, as an earlier number may
        // already be covered by an edit. For "120" against "130" the texts part at 1, `back`
        // becomes 1 and the whole 120 is replaced.
        std::size_t back = 0;
        while (i - back > met && digit(was, i - back - 1)) ++back;
        if (i - back > met && was[i - back - 1] == '-') ++back;
        if (back == 0 && !in_number(was, i) && !in_number(now, j)) break;
        const std::size_t from_i = i - back, from_j = j - back;
        i = number_end(was, from_i);
        j = number_end(now, from_j);
        // The numbers can be equal when the texts part just behind them, as in "12x" and "12y". No
        // edit is made then; `met` moves to 2, so the next round finds no digit to go back to and
        // leaves the loop.
        if (was.substr(from_i, i - from_i) != now.substr(from_j, j - from_j)) change(from_i, i, now.substr(from_j, j - from_j));
        met = i;
    }
    // The rest parts here: one change up to where the texts agree again at their ends.
    std::size_t tail = 0;
    while (tail < was.size() - i && tail < now.size() - j && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
    change(i, was.size() - tail, now.substr(j, now.size() - tail - j));
    return edits;
}

}  // namespace lsp

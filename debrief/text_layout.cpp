#include "debrief/text_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>

namespace debrief {
namespace {

constexpr std::size_t readable_width = 70;
constexpr std::size_t first_line_prefix = 5;  // "text=" stands before the first line
constexpr std::size_t blank_run_limit = 100;  // characters in a row with nothing visible
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// A paragraph line must hold a visible character or it reads as the blank line that ends the
// paragraph.
using format::is_visible;
constexpr bool is_unwritable(unsigned char c) { return format::dropped_from_source(c); }
constexpr bool needs_flip(char c) { return format::kept_only_after_flip(c); }

// Each character becomes a group in the paragraph: a caret in front where the highlight
// changes, then the character. Prefix sums over the groups make every line check O(1).
struct grouping {
    const text& t;
    std::vector<std::uint8_t> flip;
    std::vector<std::size_t> raw;   // paragraph characters before group i
    std::vector<std::size_t> seen;  // visible groups before group i

    grouping(const text& of, bool state) : t(of) {
        const std::size_t n = t.chars.size();
        flip.resize(n);
        raw.resize(n + 1);
        seen.resize(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const bool h = t.highlight[i] != 0;
            flip[i] = h != state;
            state = h;
            raw[i + 1] = raw[i] + 1 + flip[i];
            seen[i + 1] = seen[i] + (flip[i] || is_visible(static_cast<unsigned char>(t.chars[i])));
        }
    }
    std::size_t size() const { return flip.size(); }
    bool visible_in(std::size_t x, std::size_t y) const { return seen[y] > seen[x]; }
};

// A stretch of groups that one paragraph line or more carries: up to and including a newline
// character (the line's own newline, kept by the caret before it), or the text's last groups.
struct segment {
    std::size_t begin, end;
    bool hard;  // ends with a newline character

    // Characters of the line [x, y) before its newline.
    std::size_t content(const grouping& g, std::size_t x, std::size_t y) const {
        return g.raw[y] - g.raw[x] - (hard && y == end ? 1 : 0);
    }
    bool line_ok(const grouping& g, std::size_t x, std::size_t y) const {
        return content(g, x, y) <= paragraph_line_limit && g.visible_in(x, y);
    }
    // A break before group j leaves both sides something visible.
    bool may_break(const grouping& g, std::size_t line, std::size_t j) const {
        return g.visible_in(line, j) && g.visible_in(j, end);
    }
};

std::vector<segment> segments_of(const grouping& g) {
    std::vector<segment> list;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g.t.chars[i] == '\n') {
            list.push_back({begin, i + 1, true});
            begin = i + 1;
        }
    if (begin < g.size()) list.push_back({begin, g.size(), false});
    return list;
}

// Word wrap: break after the last space before the width; mid-word only past the line limit.
void readable_breaks(const grouping& g, const segment& s, std::vector<std::size_t>& breaks) {
    std::size_t line = s.begin;
    std::size_t chance = none;
    for (std::size_t j = s.begin + 1; j < s.end; ++j) {
        if (g.t.chars[j - 1] == ' ' && s.may_break(g, line, j)) chance = j;
        const std::size_t prefix = line == 0 ? first_line_prefix : 0;
        if (s.content(g, line, j + 1) + prefix > readable_width && chance != none) {
            breaks.push_back(chance);
            line = chance;
            chance = none;
        } else if (s.content(g, line, j + 1) > paragraph_line_limit && s.may_break(g, line, j)) {
            breaks.push_back(j);
            line = j;
            chance = none;
        }
    }
}

// Every line of the segment, as `breaks` (from `first` on) divides it, is allowed.
bool lines_ok(const grouping& g, const segment& s, const std::vector<std::size_t>& breaks,
              std::size_t first) {
    std::size_t from = s.begin;
    for (std::size_t b = first; b < breaks.size(); from = breaks[b++])
        if (!s.line_ok(g, from, breaks[b])) return false;
    return s.line_ok(g, from, s.end);
}

// Where newlines go: before these groups, and after the last one unless the paragraph ends on
// a full piece (below) or with a newline character of the text.
struct layout {
    std::vector<std::size_t> breaks;
    bool final_newline;
};

// The fewest added newlines. A line is read in pieces of at most 253 characters (the newline
// included), and every piece needs something visible, so lines may run long. Over positions p
// of the paragraph without its newlines, fewest[p] is the least number of newlines added before
// a piece starting at p: a piece ends with an added newline at a group boundary (from a window of
// starts, kept in a monotone queue), at a newline character, or after 253 characters. A last
// piece of 253 characters leaves the line's newline alone for the next read, which is blank and
// ends the paragraph without adding it: the way a paragraph ends without a newline.
// `raw` is the paragraph without added newlines; group_at[p] is the group that begins at p.
std::optional<layout> compact_breaks(const std::string& raw, const std::vector<std::size_t>& group_at) {
    constexpr std::size_t piece = format::text_piece;
    const std::size_t length = raw.size();
    std::vector<std::size_t> seen(length + 1), next_newline(length + 1, none);
    for (std::size_t p = 0; p < length; ++p)
        seen[p + 1] = seen[p] + is_visible(static_cast<unsigned char>(raw[p]));
    for (std::size_t p = length; p-- > 0;) next_newline[p] = raw[p] == '\n' ? p : next_newline[p + 1];
    auto visible = [&](std::size_t from, std::size_t to) { return seen[to] > seen[from]; };

    enum class via { start, added_newline, newline, full_piece };
    struct step {
        std::size_t fewest = none, from = 0;
        via how = via::start;
    };
    std::vector<step> steps(length + 1);
    steps[0].fewest = 0;
    std::deque<std::size_t> window;  // piece starts, fewest increasing
    std::size_t next_start = 0, last_visible = none, after_newline = 0;
    for (std::size_t q = 0; q <= length; ++q) {
        if (q > 0) {
            if (is_visible(static_cast<unsigned char>(raw[q - 1]))) last_visible = q - 1;
            if (raw[q - 1] == '\n') after_newline = q;
        }
        if (q > 0 && group_at[q] != none && last_visible != none) {
            for (; next_start <= last_visible; ++next_start) {
                const std::size_t v = steps[next_start].fewest;
                if (v == none) continue;
                while (!window.empty() && steps[window.back()].fewest >= v) window.pop_back();
                window.push_back(next_start);
            }
            const std::size_t lowest = std::max(after_newline, q >= piece - 1 ? q - (piece - 1) : 0);
            while (!window.empty() && window.front() < lowest) window.pop_front();
            if (!window.empty() && steps[window.front()].fewest + 1 < steps[q].fewest)
                steps[q] = {steps[window.front()].fewest + 1, window.front(), via::added_newline};
        }
        if (steps[q].fewest == none || q == length) continue;
        const std::size_t n = next_newline[q];
        if (n != none && n - q + 1 <= piece) {
            if (visible(q, n + 1) && steps[q].fewest < steps[n + 1].fewest)
                steps[n + 1] = {steps[q].fewest, q, via::newline};
        } else if (q + piece <= length && visible(q, q + piece) &&
                   steps[q].fewest < steps[q + piece].fewest) {
            steps[q + piece] = {steps[q].fewest, q, via::full_piece};
        }
    }
    if (steps[length].fewest == none) return std::nullopt;
    layout result{{}, steps[length].how == via::added_newline};  // never with a closing caret
    for (std::size_t q = length; q != 0; q = steps[q].from)
        if (steps[q].how == via::added_newline && q != length) result.breaks.push_back(group_at[q]);
    std::reverse(result.breaks.begin(), result.breaks.end());
    return result;
}

// The paragraph without its added newlines: the groups, then a closing caret if any.
std::optional<layout> compact_breaks(const grouping& g) {
    const std::size_t length = g.raw.back();
    std::string raw;
    std::vector<std::size_t> group_at(length + 2, none);
    for (std::size_t i = 0; i < g.size(); ++i) {
        group_at[raw.size()] = i;
        if (g.flip[i]) raw.push_back('^');
        raw.push_back(g.t.chars[i]);
    }
    group_at[length] = g.size();
    // A closing caret must end a full piece: behind it stands only the blank newline.
    if (g.t.flip_after) raw.push_back('^');
    return compact_breaks(raw, group_at);
}

bool carriable(const text& t, bool state) {
    if (t.chars.size() > paragraph_capacity || t.highlight.size() != t.chars.size()) return false;
    for (std::size_t i = 0; i < t.chars.size(); ++i) {
        const bool h = t.highlight[i] == 1;
        if ((t.highlight[i] != 0 && !h) || is_unwritable(static_cast<unsigned char>(t.chars[i])) ||
            (needs_flip(t.chars[i]) && h == state))
            return false;
        state = h;
    }
    return true;
}

// Appends the paragraph's lines and the blank line that ends it.
void append_paragraph(const grouping& g, const layout& l, std::string& out) {
    out.reserve(out.size() + g.raw.back() + l.breaks.size() + 2);
    auto b = l.breaks.begin();
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (b != l.breaks.end() && *b == i) {
            out.push_back('\n');  // a line break that the caret pass deletes
            ++b;
        }
        if (g.flip[i]) out.push_back('^');
        out.push_back(g.t.chars[i]);
    }
    if (g.t.flip_after) out.push_back('^');
    if (l.final_newline) out.push_back('\n');
    out.push_back('\n');
}

// The layout of a text that the paragraph can carry: readable when it fits, else compact.
std::optional<layout> layout_for(const grouping& g) {
    const auto segments = segments_of(g);
    layout readable{{}, !segments.empty() && !segments.back().hard};
    bool ok = true;
    for (const auto& s : segments) {
        const std::size_t first = readable.breaks.size();
        readable_breaks(g, s, readable.breaks);
        ok = ok && lines_ok(g, s, readable.breaks, first);
    }
    auto length = [&](const layout& l) {
        return g.raw.back() + l.breaks.size() + l.final_newline + g.t.flip_after;
    };
    if (ok && !g.t.flip_after && length(readable) <= paragraph_capacity) return readable;
    auto fewest = compact_breaks(g);
    if (fewest && length(*fewest) <= paragraph_capacity) return fewest;
    return std::nullopt;
}


// Counts one kind of change over a text and reports it once, at its first character.
struct tally {
    std::string what;
    std::size_t first = 0, count = 0;
    void add(std::size_t character, std::string_view detail = {}) {
        if (count++ == 0) {
            first = character;
            what += detail;
        }
    }
    void report(std::vector<text_change>& changes) const {
        if (count == 0) return;
        std::string line = what;
        if (count > 1) line += " (and " + std::to_string(count - 1) + " more)";
        changes.push_back({first, line});
    }
};

text prefix_of(const text& t, std::size_t length) {
    return {t.chars.substr(0, length), t.highlight.substr(0, length)};
}

// Gives every run of groups with nothing visible a caret at least every blank_run_limit
// characters, and the text's last line one: the highlight of a character in the run changes.
void break_blank_runs(text& t, bool state, const std::vector<std::size_t>& file_index,
                      std::vector<text_change>& changes) {
    const grouping g(t, state);
    std::vector<std::size_t> toggles;
    std::size_t run = 0;
    for (std::size_t i = 0; i <= g.size(); ++i) {
        const bool blank = i < g.size() && !g.visible_in(i, i + 1);
        if (blank) continue;
        for (std::size_t k = run + blank_run_limit - 1; k + 1 < i; k += blank_run_limit) toggles.push_back(k);
        run = i + 1;
    }
    const auto segments = segments_of(g);
    if (!segments.empty() && !segments.back().hard &&
        !g.visible_in(segments.back().begin, segments.back().end))
        toggles.push_back(segments.back().begin);
    tally changed{"highlight changed: a paragraph line cannot be blank"};
    for (const std::size_t k : toggles) {
        t.highlight[k] = static_cast<char>(t.highlight[k] ^ 1);
        changed.add(file_index[k]);
    }
    changed.report(changes);
}

}  // namespace

bool state_after(const text& t, bool state) {
    return (t.highlight.empty() ? state : t.highlight.back() != 0) != t.flip_after;
}

bool fits(const text& t, bool state) {
    return carriable(t, state) && (!t.flip_after || !t.chars.empty()) && layout_for(grouping(t, state));
}

bool append_paragraph(const text& t, bool state, std::string& out) {
    if (!carriable(t, state)) return false;
    const grouping g(t, state);
    const auto l = layout_for(g);
    if (l) append_paragraph(g, *l, out);
    return l.has_value();
}

std::optional<std::string> paragraph_for(const text& t, bool state) {
    std::string out;
    if (!append_paragraph(t, state, out)) return std::nullopt;
    return out;
}

std::vector<text_change> fit_text(text& t, bool state) {
    std::vector<text_change> changes;
    if (fits(t, state)) return changes;
    text kept;
    std::vector<std::size_t> file_index;  // where each kept character stands in the file's text
    tally unwritable{"code "}, highlight{"highlight "}, flips{"highlight changed: a caret or newline needs a change of highlight"};
    for (std::size_t i = 0; i < t.chars.size(); ++i) {
        const auto c = static_cast<unsigned char>(t.chars[i]);
        auto h = static_cast<unsigned char>(i < t.highlight.size() ? t.highlight[i] : 0);
        if (is_unwritable(c)) {
            unwritable.add(i, std::to_string(c));
            continue;
        }
        if (h > 1) {
            highlight.add(i, std::to_string(h));
            h = 0;  // shown like 0: only a highlight byte of 1 is shown highlighted
        }
        kept.chars.push_back(static_cast<char>(c));
        kept.highlight.push_back(static_cast<char>(h));
        file_index.push_back(i);
    }
    bool s = state;
    for (std::size_t i = 0; i < kept.chars.size(); ++i) {
        if (needs_flip(kept.chars[i]) && (kept.highlight[i] != 0) == s) {
            kept.highlight[i] = s ? 0 : 1;
            flips.add(file_index[i]);
        }
        s = kept.highlight[i] != 0;
    }
    unwritable.report(changes);
    highlight.report(changes);
    flips.report(changes);
    if (!fits(kept, state)) break_blank_runs(kept, state, file_index, changes);
    if (!fits(kept, state)) {
        std::size_t kept_length = 0, fails = kept.chars.size();  // the empty text always fits
        while (fails - kept_length > 1) {
            const std::size_t middle = kept_length + (fails - kept_length) / 2;
            (fits(prefix_of(kept, middle), state) ? kept_length : fails) = middle;
        }
        changes.push_back({file_index[kept_length], "onward: a paragraph holds at most " +
                                                 std::to_string(paragraph_capacity) + " characters"});
        kept = prefix_of(kept, kept_length);
    }
    t = std::move(kept);
    return changes;
}

std::vector<std::vector<text_change>> fit_texts(std::vector<text>& texts) {
    // Forward over the texts with the two states the section can be in before each: how each
    // state was reached (from which state, with or without a closing flip); then back.
    struct reached {
        bool yes = false, from = false, flip = false;
    };
    std::vector<std::array<reached, 2>> before(texts.size() + 1);
    before[0][0].yes = true;
    std::vector<std::vector<text_change>> changes(texts.size());
    for (std::size_t j = 0; j < texts.size(); ++j) {
        text& t = texts[j];
        bool fitted = false;
        for (const bool s : {false, true}) {
            if (!before[j][s].yes) continue;
            // A closing caret ends a full piece of 253 characters, which a short text cannot fill.
            std::size_t length = t.chars.size() + 1;
            bool h = s;
            for (const char b : t.highlight) length += (b != 0) != std::exchange(h, b != 0);
            const bool may_flip = length >= format::text_piece;
            for (const bool flip : {false, true}) {
                if (flip && !may_flip) continue;
                t.flip_after = flip;
                if (!fits(t, s)) continue;
                auto& next = before[j + 1][state_after(t, s)];
                if (!next.yes) next = {true, s, flip};
                fitted = true;
            }
        }
        t.flip_after = false;
        if (!fitted) {
            const bool s = !before[j][0].yes;
            changes[j] = fit_text(t, s);
            before[j + 1][state_after(t, s)] = {true, s, false};
        }
    }
    bool s = !before.back()[0].yes;
    for (std::size_t j = texts.size(); j-- > 0;) {
        texts[j].flip_after = before[j + 1][s].flip;
        s = before[j + 1][s].from;
    }
    return changes;
}

}  // namespace debrief

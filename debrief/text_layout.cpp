#include "debrief/text_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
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
// Editors strip spaces and tabs at line ends on save: a line that ends in one loses it, and
// the words on either side of the break run together.
constexpr bool stripped_at_line_end(char c) { return c == ' ' || c == '\t'; }

// A stretch of groups that one paragraph line or more carries: up to and including a newline
// character (the line's own newline, kept by the caret before it), or the text's last groups.
struct segment {
    std::size_t begin, end;
    bool hard;  // ends with a newline character
};

// What a grouping works in, kept from one text to the next on each thread: texts are laid out
// on several threads at once, all allocating from the one heap, where a few allocations per
// text would have them wait on its lock.
struct grouping_buffers {
    std::vector<std::uint8_t> flip;
    std::vector<std::uint32_t> raw;   // paragraph characters before group i
    std::vector<std::uint32_t> seen;  // visible groups before group i
    std::vector<segment> segments;
};
thread_local grouping_buffers spare_buffers;

// Each character becomes a group in the paragraph: a caret in front where the highlight
// changes, then the character. Prefix sums over the groups make every line check O(1). The
// buffers are taken from the thread's spares and given back, so a grouping made while another
// lives simply makes its own.
struct grouping : grouping_buffers {
    text_view t;

    grouping(text_view of, bool state) : grouping_buffers(std::exchange(spare_buffers, {})), t(of) {
        const std::size_t n = t.chars.size();
        flip.resize(n);
        raw.resize(n + 1);
        seen.resize(n + 1);
        std::uint32_t raw_sum = 0, seen_sum = 0;  // kept apart from the arrays: no store waits on a load
        for (std::size_t i = 0; i < n; ++i) {
            const bool h = t.highlight[i] != 0;
            const bool f = h != state;
            state = h;
            flip[i] = f;
            raw[i + 1] = raw_sum += 1 + f;
            seen[i + 1] = seen_sum += f || is_visible(static_cast<unsigned char>(t.chars[i]));
        }
        segments.clear();
        std::size_t begin = 0;
        for (std::size_t i; (i = t.chars.find('\n', begin)) != std::string_view::npos; begin = i + 1)
            segments.push_back({begin, i + 1, true});
        if (begin < n) segments.push_back({begin, n, false});
    }
    grouping(const grouping&) = delete;
    grouping& operator=(const grouping&) = delete;
    ~grouping() { spare_buffers = std::move(static_cast<grouping_buffers&>(*this)); }

    std::size_t size() const { return flip.size(); }
    bool visible_in(std::size_t x, std::size_t y) const { return seen[y] > seen[x]; }

    // Characters of the line [x, y) of segment s before its newline.
    std::size_t content(const segment& s, std::size_t x, std::size_t y) const {
        return std::size_t{raw[y]} - raw[x] - (s.hard && y == s.end ? 1 : 0);
    }
    bool line_ok(const segment& s, std::size_t x, std::size_t y) const {
        return content(s, x, y) <= paragraph_line_limit && visible_in(x, y);
    }
    // A break before group j leaves both sides of segment s something visible.
    bool may_break(const segment& s, std::size_t line, std::size_t j) const {
        return visible_in(line, j) && visible_in(j, s.end);
    }
};

// Word wrap: break before the last space before the width, so that the space begins the next
// line (a source line keeps its leading spaces) and no line ends in one; mid-word only past the
// line limit. Until a line passes the width only the last chance to break matters, so the
// width is found by bisection and the chance by a look back from it; character by character
// only past it.
void readable_breaks(const grouping& g, const segment& s, std::vector<group_index>& breaks) {
    const auto clean = [&](std::size_t line, std::size_t j) {
        return !stripped_at_line_end(g.t.chars[j - 1]) && g.may_break(s, line, j);
    };
    const auto is_chance = [&](std::size_t line, std::size_t j) { return g.t.chars[j] == ' ' && clean(line, j); };
    std::size_t line = s.begin;
    for (std::size_t j = s.begin + 1; j < s.end;) {
        const std::size_t width = readable_width - (line == 0 ? first_line_prefix : 0);
        // The first y from j + 1 on where the line [line, y) is wider than `width`.
        std::size_t low = j + 1, high = s.end + 1;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (g.content(s, line, middle) > width)
                high = middle;
            else
                low = middle + 1;
        }
        const std::size_t past = std::min(low - 1, s.end);
        std::size_t chance = none;
        for (std::size_t k = past; k-- > j;) {
            if (!g.visible_in(line, k)) break;  // nothing before it can end the line either
            if (is_chance(line, k)) {
                chance = k;
                break;
            }
        }
        // From there on the line ends at the first place it may.
        for (j = past; j < s.end; ++j) {
            if (is_chance(line, j)) chance = j;
            if (chance != none) {
                breaks.push_back(static_cast<group_index>(line = chance));
                break;
            }
            if (g.content(s, line, j + 1) > paragraph_line_limit && g.may_break(s, line, j)) {
                // The latest place that leaves no space or tab at the line's end, if any.
                std::size_t at = j;
                while (at > line + 1 && !clean(line, at)) --at;
                breaks.push_back(static_cast<group_index>(line = clean(line, at) ? at : j));
                j = line;
                break;
            }
        }
        ++j;
    }
}

// Every line of the segment, as `breaks` (from `first` on) divides it, is allowed.
bool lines_ok(const grouping& g, const segment& s, const std::vector<group_index>& breaks,
              std::size_t first) {
    std::size_t from = s.begin;
    for (std::size_t b = first; b < breaks.size(); from = breaks[b++])
        if (!g.line_ok(s, from, breaks[b])) return false;
    return g.line_ok(s, from, s.end);
}

using layout = paragraph_layout;

// The fewest added newlines. A line is read in pieces of at most 253 characters (the newline
// included), and every piece needs something visible, so lines may run long. Over positions p
// of the paragraph without its newlines, fewest[p] is the least number of newlines added before
// a piece starting at p: a piece ends with an added newline at a group boundary (from a window of
// starts, kept in a monotone queue), at a newline character, or after 253 characters. A last
// piece of 253 characters leaves the line's newline alone for the next read, which is blank and
// ends the paragraph without adding it: the way a paragraph ends without a newline.
// `raw` is the paragraph without added newlines; group_at[p] is the group that begins at p.
// With `clean`, no added newline follows a space or tab (but the paragraph's last one, which
// follows the text's end).
std::optional<layout> compact_breaks(const std::string& raw, const std::vector<std::size_t>& group_at, bool clean) {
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
        if (q > 0 && group_at[q] != none && last_visible != none &&
            !(clean && q < length && stripped_at_line_end(raw[q - 1]))) {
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
        if (steps[q].how == via::added_newline && q != length)
            result.breaks.push_back(static_cast<group_index>(group_at[q]));
    std::reverse(result.breaks.begin(), result.breaks.end());
    return result;
}

// The paragraph without its added newlines: the groups, then a closing caret if any.
std::optional<layout> compact_breaks(const grouping& g, bool clean) {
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
    return compact_breaks(raw, group_at, clean);
}

// Appends the paragraph's lines and the blank line that ends it: each character with a caret
// in front where the highlight changes, and the layout's added newlines.
void write_paragraph(text_view t, bool state, const layout& l, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + 2 * t.chars.size() + l.breaks.size() + 3);  // the most it can take
    char* to = out.data() + at;
    auto b = l.breaks.begin();
    for (std::size_t i = 0; i < t.chars.size(); ++i) {
        if (b != l.breaks.end() && *b == i) {
            *to++ = '\n';  // a line break that the caret pass deletes
            ++b;
        }
        const bool h = t.highlight[i] != 0;
        *to = '^';
        to += h != state;
        state = h;
        *to++ = t.chars[i];
    }
    if (t.flip_after) *to++ = '^';
    if (l.final_newline) *to++ = '\n';
    *to++ = '\n';
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// The layout of a text that the paragraph can carry: readable when it fits, else compact.
std::optional<layout> layout_for(const grouping& g) {
    const auto& segments = g.segments;
    layout readable{{}, !segments.empty() && !segments.back().hard};
    // A line holds some 60 characters: one allocation for the breaks, as a rule.
    readable.breaks.reserve(g.raw.back() / 48 + segments.size());
    bool ok = true;
    for (const auto& s : segments) {
        const std::size_t first = readable.breaks.size();
        readable_breaks(g, s, readable.breaks);
        ok = ok && lines_ok(g, s, readable.breaks, first);
    }
    auto length = [&](const layout& l) {
        return g.raw.back() + l.breaks.size() + l.final_newline + g.t.flip_after;
    };
    const bool readable_fits = ok && !g.t.flip_after && length(readable) <= paragraph_capacity;
    const bool readable_clean = std::none_of(readable.breaks.begin(), readable.breaks.end(), [&](group_index b) {
        return stripped_at_line_end(g.t.chars[b - 1]);
    });
    // A line that ends in a space or tab only where no layout avoids it.
    if (readable_fits && readable_clean) return readable;
    for (const bool clean : {true, false}) {
        if (readable_fits && !clean) return readable;
        auto fewest = compact_breaks(g, clean);
        if (fewest && length(*fewest) <= paragraph_capacity) return fewest;
    }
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

text_view prefix_of(const text& t, std::size_t length) {
    return {std::string_view(t.chars).substr(0, length), std::string_view(t.highlight).substr(0, length)};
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
    const auto& segments = g.segments;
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

bool state_after(text_view t, bool state) {
    return (t.highlight.empty() ? state : t.highlight.back() != 0) != t.flip_after;
}

std::optional<paragraph_layout> layout_of(text_view t, bool state) {
    if (!format::carriable(t.chars, t.highlight, state) || (t.flip_after && t.chars.empty())) return std::nullopt;
    return layout_for(grouping(t, state));
}

bool fits(text_view t, bool state) { return layout_of(t, state).has_value(); }

void append_paragraph(text_view t, bool state, const paragraph_layout& l, std::string& out) {
    write_paragraph(t, state, l, out);
}

bool append_paragraph(text_view t, bool state, std::string& out) {
    if (!format::carriable(t.chars, t.highlight, state)) return false;
    const auto l = layout_for(grouping(t, state));
    if (l) write_paragraph(t, state, *l, out);
    return l.has_value();
}

std::optional<std::string> paragraph_for(text_view t, bool state) {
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
        kept = {kept.chars.substr(0, kept_length), kept.highlight.substr(0, kept_length)};
    }
    t = std::move(kept);
    return changes;
}

namespace {

// The closing flips of a section. Before each text the section may be in either state; each
// state is reached by the first way, in a fixed order, that fits: from state 0 before from
// state 1, without a closing flip before with one. A way is tried only when the choice needs
// it: a text that fits plainly settles the state it leads to, while the state that only a
// closing flip reaches (a layout that needs the slow search) stays open until a later text, or
// the section's end, asks for it. Every level keeps one state reached, or both settled, so an
// open state that no way reaches is not reached.
class section_fit {
public:
    section_fit(std::vector<text_view>& texts, const work_sharing& sharing)
        : texts_(texts), before_(texts.size() + 1), fits_(texts.size(), {{{-1, -1}, {-1, -1}}}),
          first_layouts_(texts.size()), first_ways_(texts.size(), -1) {
        before_[0][0].status = known::yes;
        before_[0][1].status = known::no;
        if (sharing.threads > 0) lay_out_ahead(sharing);
    }

    fitted_section run() {
        for (std::size_t j = 0; j < texts_.size(); ++j) step(j);
        resolve(texts_.size(), 0);
        int s = before_.back()[0].status == known::yes ? 0 : 1;
        // The layouts chosen take the places of the first ones found.
        for (std::size_t j = texts_.size(); j-- > 0;) {
            const way by = before_[j + 1][static_cast<std::size_t>(s)].by;
            texts_[j].flip_after = by.flip;
            if (first_ways_[j] != index_of(by)) first_layouts_[j] = std::move(other_layouts_.at({j, index_of(by)}));
            s = by.from;
        }
        return {std::move(changes_), std::move(first_layouts_), std::move(changed_)};
    }

private:
    enum class known : std::int8_t { open, yes, no };
    struct way {
        std::int8_t from = 0;
        bool flip = false;
    };
    static std::int8_t index_of(way w) { return static_cast<std::int8_t>(2 * w.from + w.flip); }
    struct state_before {
        known status = known::open;
        way by;
        std::uint8_t next = 0;  // the next way of `ways` to try
    };
    static constexpr auto ways = std::to_array<way>({{0, false}, {0, true}, {1, false}, {1, true}});

    // The ways the pass will most likely ask about, tried beforehand on threads of their own: each
    // text from the state that the texts before it leave without a closing flip. Each text's
    // answers are its own, so the threads share nothing, and the pass finds them as if it had
    // asked itself.
    void lay_out_ahead(const work_sharing& sharing) {
        std::vector<std::size_t> part_begins;
        std::vector<std::int8_t> from(texts_.size());
        bool state = false;
        for (std::size_t j = 0, bytes = sharing.part_bytes; j < texts_.size(); ++j) {
            if (bytes >= sharing.part_bytes) {
                part_begins.push_back(j);
                bytes = 0;
            }
            bytes += texts_[j].chars.size() + 1;
            from[j] = state;
            state = state_after(texts_[j], state);
        }
        part_begins.push_back(texts_.size());
        run_apart(part_begins.size() - 1, sharing.threads, [&](std::size_t k) {
            for (std::size_t j = part_begins[k]; j < part_begins[k + 1]; ++j) fits_with(j, {from[j], false});
        });
    }

    // The state after text j from state s, with or without a closing flip.
    int target(std::size_t j, way w) const {
        return state_after(texts_[j], w.from != 0) != w.flip ? 1 : 0;
    }

    // A closing caret ends a full piece of 253 characters, which a short text cannot fill.
    static std::size_t flipped_length(text_view t, bool state) {
        std::size_t length = t.chars.size() + 1;
        for (const char b : t.highlight) length += (b != 0) != std::exchange(state, b != 0);
        return length;
    }

    bool fits_with(std::size_t j, way w) {
        std::int8_t& known_fit = fits_[j][static_cast<std::size_t>(w.from)][w.flip];
        if (known_fit < 0) {
            text_view& t = texts_[j];
            const bool s = w.from != 0;
            if (w.flip && flipped_length(t, s) < format::text_piece) {
                known_fit = 0;
            } else {
                t.flip_after = w.flip;
                auto found = layout_of(t, s);
                t.flip_after = false;
                known_fit = found ? 1 : 0;
                if (found) keep(j, w, std::move(*found));
            }
        }
        return known_fit == 1;
    }

    // Tries the ways into state `x` after text j from its next one on. Returns false, leaving
    // it open, at a way from an open state or, when `lazily`, at an untried closing flip.
    bool settle(std::size_t j, int x, bool lazily, std::vector<std::pair<std::size_t, int>>* blocked) {
        state_before& e = before_[j + 1][static_cast<std::size_t>(x)];
        for (; e.next < ways.size(); ++e.next) {
            const way w = ways[e.next];
            if (target(j, w) != x) continue;
            const known from = before_[j][static_cast<std::size_t>(w.from)].status;
            if (from == known::no) continue;
            if (from == known::open) {
                if (blocked) blocked->push_back({j, int{w.from}});
                return false;
            }
            if (lazily && w.flip && fits_[j][static_cast<std::size_t>(w.from)][1] < 0) return false;
            if (fits_with(j, w)) {
                e = {known::yes, w, e.next};
                return true;
            }
        }
        e.status = known::no;
        return true;
    }

    // Settles the state `x` before text `level` (after text level - 1), and every open state
    // it depends on, without recursion.
    void resolve(std::size_t level, int x) {
        std::vector<std::pair<std::size_t, int>> pending{{level, x}};
        while (!pending.empty()) {
            const auto [l, y] = pending.back();
            if (before_[l][static_cast<std::size_t>(y)].status != known::open) {
                pending.pop_back();
                continue;
            }
            settle(l - 1, y, false, &pending);
        }
    }

    void step(std::size_t j) {
        for (const int x : {0, 1}) settle(j, x, true, nullptr);
        auto& next = before_[j + 1];
        if (next[0].status == known::yes || next[1].status == known::yes) return;
        resolve(j + 1, 0);
        resolve(j + 1, 1);
        if (next[0].status == known::yes || next[1].status == known::yes) return;
        // No way fits: the text is changed the least, from the state the section prefers.
        resolve(j, 0);
        const bool s = before_[j][0].status != known::yes;
        // The changed text is kept here; its view shows it from now on.
        text& kept = *changed_.emplace_back(
            std::make_unique<text>(text{std::string(texts_[j].chars), std::string(texts_[j].highlight)}));
        changes_.emplace_back(j, fit_text(kept, s));
        texts_[j] = kept;
        const way w{static_cast<std::int8_t>(s), false};
        keep(j, w, layout_of(texts_[j], s).value());  // what fit_text leaves always fits
        next[static_cast<std::size_t>(state_after(texts_[j], s))] = {known::yes, w, 0};
    }

    std::vector<text_view>& texts_;
    std::vector<std::array<state_before, 2>> before_;
    std::vector<std::array<std::array<std::int8_t, 2>, 2>> fits_;  // -1 untried, 0 no, 1 yes
    // The layouts of the ways that fit: a text's first in its place (usually its only one), any
    // later ones, which only this thread finds, beside.
    void keep(std::size_t j, way w, paragraph_layout&& l) {
        if (first_ways_[j] < 0) {
            first_ways_[j] = index_of(w);
            first_layouts_[j] = std::move(l);
        } else {
            other_layouts_[{j, index_of(w)}] = std::move(l);
        }
    }
    std::vector<paragraph_layout> first_layouts_;
    std::vector<std::int8_t> first_ways_;  // -1 none
    std::map<std::pair<std::size_t, std::int8_t>, paragraph_layout> other_layouts_;
    std::vector<std::pair<std::size_t, std::vector<text_change>>> changes_;
    std::vector<std::unique_ptr<text>> changed_;
};

}  // namespace

fitted_section fit_texts(std::vector<text_view>& texts, const work_sharing& sharing) {
    return section_fit(texts, sharing).run();
}

}  // namespace debrief

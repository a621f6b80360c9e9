#include "format/source_rules.h"

#include <algorithm>
#include <cstring>

namespace format {

text caret_pass(std::string_view raw, bool& highlighted) {
    text out;
    caret_pass(raw, highlighted, out);
    return out;
}

void caret_pass(std::string_view raw, bool& highlighted, text& out) {
    out.flip_after = false;
    out.chars.resize(raw.size());
    out.highlight.resize(raw.size());
    std::size_t kept = 0;
    // The first newline and caret at or after `from`, each found by memchr as r passes the last.
    const auto next_of = [&](char c, std::size_t from) {
        if (from >= raw.size()) return raw.size();
        const void* at = std::memchr(raw.data() + from, c, raw.size() - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - raw.data()) : raw.size();
    };
    std::size_t newline = next_of('\n', 0), caret = next_of('^', 0);
    for (std::size_t r = 0; r < raw.size();) {
        if (newline < r) newline = next_of('\n', r);
        if (caret < r) caret = next_of('^', r);
        // A run without newlines and carets is kept as it stands, in the current state.
        const std::size_t run_end = std::min(newline, caret);
        if (run_end > r) {
            raw.copy(out.chars.data() + kept, run_end - r, r);
            std::memset(out.highlight.data() + kept, highlighted ? 1 : 0, run_end - r);
            kept += run_end - r;
            r = run_end;
            continue;
        }
        if (raw[r] == '\n') ++r;
        if (r < raw.size() && raw[r] == '^') {
            ++r;
            highlighted = !highlighted;
            if (r == raw.size()) out.flip_after = true;
        }
        if (r == raw.size()) break;
        out.chars[kept] = raw[r++];
        out.highlight[kept++] = highlighted ? 1 : 0;
    }
    out.chars.resize(kept);
    out.highlight.resize(kept);
}

}  // namespace format

#include "format/source_rules.h"

namespace format {

text caret_pass(std::string_view raw, bool& highlighted) {
    text out;
    out.chars.resize(raw.size());
    out.highlight.resize(raw.size());
    std::size_t kept = 0;
    for (std::size_t r = 0; r < raw.size();) {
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
    return out;
}

}  // namespace format

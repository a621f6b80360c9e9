// The texts of a mission read with its texts left in the source: each is made by the caret pass
// over its paragraph only when it is asked for, so a large mission never holds them all.
#pragma once

#include <cstddef>
#include <string_view>

#include "assembler/source_map.h"
#include "format/mission.h"
#include "format/source_rules.h"

namespace assembler {

struct texts_in_source {
    std::string_view text;  // the source as read
    const source_map& where;

    // The paragraph of text k (counted from 0) as the source gives it, carets and line ends and all.
    std::string_view paragraph(std::size_t k) const { return text.substr(where.texts[k], where.paragraphs[k].size); }
    // Text k into `into`, whose memory it reuses.
    void fetch(std::size_t k, format::text& into) const {
        bool highlighted = where.paragraphs[k].highlighted;
        format::caret_pass(paragraph(k), highlighted, into);
    }
};

// Text k of `m`, from `kept` when its texts stayed in the source (made in `scratch` then).
inline const format::text& text_of(const format::mission& m, const texts_in_source* kept, std::size_t k,
                                   format::text& scratch) {
    if (!kept) return m.texts[k];
    kept->fetch(k, scratch);
    return scratch;
}

}  // namespace assembler

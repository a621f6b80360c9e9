// Placing carets and line breaks so that a text section's caret pass rebuilds a text exactly.
//
// Terms:
// - paragraph: the source lines of one text, from "text=" to the blank line that ends it.
// - group: one character of the text as the paragraph carries it, with a caret in front when
//   the highlight changes there (the inverse of the caret pass).
// - piece: what one read of a line brings, at most 253 characters, its newline included; a
//   longer line is read in several pieces, and each must hold something visible.
// - break: a newline added between groups, which the caret pass deletes again.
// - flip: a caret that changes the highlight state; a closing flip follows the last character
//   and changes the state the next text starts from.
// - state: whether the section's highlighting is on as a text begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debrief/shared_work.h"
#include "format/mission.h"
#include "format/source_rules.h"

namespace debrief {

using format::text;

// A text as the layout reads it, wherever its bytes are kept: in a mission's text or still in
// the file it was read from.
struct text_view {
    std::string_view chars, highlight;
    bool flip_after = false;

    text_view() = default;
    text_view(const text& t) : chars(t.chars), highlight(t.highlight), flip_after(t.flip_after) {}
    text_view(std::string_view characters, std::string_view highlights) : chars(characters), highlight(highlights) {}
};

// A paragraph brings at most this many characters, newlines included.
constexpr std::size_t paragraph_capacity = format::text_raw_limit;
// Characters a paragraph line may hold before its newline, so that one read takes it whole.
constexpr std::size_t paragraph_line_limit = format::text_line_limit;

// A group of a paragraph by its place: a paragraph carries at most 1023 characters.
using group_index = std::uint16_t;
static_assert(paragraph_capacity <= std::numeric_limits<group_index>::max());

// Where a paragraph's added newlines go: before these groups, and after the last one unless the
// paragraph ends on a full piece or with a newline character of the text.
struct paragraph_layout {
    std::vector<group_index> breaks;
    bool final_newline = false;
};

// The layout of the paragraph that carries `t`, or nothing when none can.
std::optional<paragraph_layout> layout_of(text_view t, bool state);
// Appends the paragraph that `layout_of(t, state)` laid out.
void append_paragraph(text_view t, bool state, const paragraph_layout& l, std::string& out);

// The paragraph, up to and including the blank line that ends it, that gives `t` when the
// section's highlight state is `state` as the text begins; nothing when no paragraph can. Lines
// break at spaces near 70 columns where the rules allow, and as rarely as possible otherwise.
std::optional<std::string> paragraph_for(text_view t, bool state);
// The same appended to `out`; false, and nothing appended, when no paragraph can.
bool append_paragraph(text_view t, bool state, std::string& out);

// The highlight state the section carries into the next text.
bool state_after(text_view t, bool state);

// Whether a paragraph can carry `t` as it stands.
bool fits(text_view t, bool state);


// A change fit_text made: the character (counted in the text as the file holds it) and what
// was lost there.
struct text_change {
    std::size_t character;
    std::string what;
};

// Makes the least changes to `t` after which paragraph_for succeeds, and reports each one.
std::vector<text_change> fit_text(text& t, bool state);

// Fits every text of a section, in order: chooses for each whether the caret pass flips the
// state once more after it (a text may need it to end, the next one to begin with a caret that
// keeps its highlight), and changes the least where nothing fits. The changes of each text that
// changed (by its index, in order), and each text's layout as found, to be written as it is.
// A text that had to change is kept in `changed` and its view shows it there; each view's
// flip_after says whether its closing flip was chosen.
struct fitted_section {
    std::vector<std::pair<std::size_t, std::vector<text_change>>> changes;
    std::vector<paragraph_layout> layouts;
    std::vector<std::unique_ptr<text>> changed;
};
// With `sharing`, the layouts most likely chosen are found beforehand on its threads.
fitted_section fit_texts(std::vector<text_view>& texts, const work_sharing& sharing = {});

}  // namespace debrief

// An open document as the editor holds it: its bytes, and positions in the protocol's terms:
// lines split at LF, CR LF or a lone CR, characters counted in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct position {
    std::size_t line = 0;
    std::size_t character = 0;  // UTF-16 code units from the line's start
};

struct text_range {
    position start, end;
};

// A change of a document, in its positions before the change.
struct text_edit {
    text_range range;
    std::string text;
};

class document {
public:
    explicit document(std::string text = {});

    const std::string& text() const { return text_; }
    // A position past its line's end means the line's end; a line past the last, the end.
    std::size_t offset_of(position p) const;
    position position_of(std::size_t offset) const;
    // The bytes of `r` replaced by `with`, as an incremental change asks.
    void replace(const text_range& r, std::string_view with);
    void replace_all(std::string with);
    // The changes that make the text `now`, in order: where the texts part within a number, the
    // number is replaced whole, so that an edit of numbers shows as the numbers it changes;
    // anything else that differs is one change, the rest of the texts parting there.
    std::vector<text_edit> edits_to(std::string_view now) const;

private:
    std::string text_;
    std::vector<std::size_t> line_starts_;

    void index_lines();
    std::size_t content_end(std::size_t line) const;  // before the line's break
};

}  // namespace lsp

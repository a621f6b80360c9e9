// What the studio serves of a briefing that played, made whole before any lock is taken.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "format/text_panels.h"
#include "playback/html.h"
#include "playback/source_play.h"

namespace studio {

// What a page holds of a briefing, in parts, so that a save sends the page only the parts that
// differ.
struct page_held {
    playback::page_parts data;                     // what the page plays
    std::vector<std::string> tag_words, text_words;  // in source form, each as JSON (null: not UTF-8)
};

struct served {
    std::vector<std::string> timeline_json;  // exactly what --json prints, in pieces; none before any briefing played
    std::string etag;
    page_held held;             // the page is made from it as it is asked for
    // The source's bytes it was played from, where edits start; shared with the edit under way.
    std::shared_ptr<const std::string> source = std::make_shared<const std::string>();
    std::array<format::panel, format::panel_count> panels{};  // by format::panel_index
};

// A tag of `bytes` that another set of bytes has as seldom as a hash makes it, in quotes as an
// ETag is.
std::string etag_of(std::string_view bytes);
// The same of the bytes of `pieces` in turn.
std::string etag_of(const std::vector<std::string>& pieces);
// The bytes of `pieces` in turn.
std::string joined(const std::vector<std::string>& pieces);

// The page's data whole: "briefing" (as page_data gives it) and "words" ({"tags", "texts"}, null
// before any briefing played), as the members of a JSON object, without its braces.
std::string whole(const served& s);

// What changes a page that holds `before` into one that holds `after`, as the members of a JSON
// object: "changes": {"head"} where it differs, and for each list of the data ("objects",
// "tags", "pages", "notices") and of the words ("tag_words", "text_words") that differs, its
// "length" and its items that differ "at" their indexes, and for "texts" the KEYs whose picture
// differs or is new, null for those gone.
std::string changes_between(const page_held& before, const page_held& after);

// The briefing of `f` as served, played from `source` (empty for a briefing file) whose words
// are `words`.
served served_of(const playback::played_file& f, std::string source, const playback::source_words& words,
                 double ticks_per_second);

}  // namespace studio

// The one model of a mission: what a source says and what a briefing file holds. The assembler
// fills it from a source, the writer and the dump read it; the file reader fills it from a
// briefing file and debrief writes it back as source; playback and the checks read it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "format/briefing_format.h"

namespace format {

using triple_value = std::array<word, 3>;  // X, Y, Z of a coordinate; X, Y, Bot of a setting

struct object {
    word type = 1;  // an X-Wing unless the source says otherwise
    triple_value coords0{};
    triple_value coords1{};
    word reaction = 0;
    word appearing = 1;
    word formation = 0;
    std::string name;   // at most name_field_size characters: what the record's field holds
    std::string cargo;  // the same
    bool operator==(const object&) const = default;
};

struct command {
    word time = 0;
    word op = 0;
    std::array<word, 3> arguments{};  // as many as the op takes, the rest 0
    bool operator==(const command&) const = default;
};

struct page {
    word view_coord_set = 0;
    std::vector<command> commands;
    bool operator==(const page&) const = default;
};

// A text after the caret pass: its characters and one highlight byte per character (0 or 1 from
// a source; a file may hold any byte).
struct text {
    std::string chars;
    std::string highlight;
    // The caret pass flipped the highlight state once more after the last character (a caret
    // ending the paragraph); the next text starts from that state. A file does not hold it.
    bool flip_after = false;
    bool operator==(const text&) const = default;
};

// The counts a file declares. A source's counts are counted since its last :setup while each
// section keeps only its last list, so they can differ from the lists.
struct declared_counts {
    word objects = 0;
    word pages = 0;
    word tags = 0;
    word texts = 0;
    bool operator==(const declared_counts&) const = default;
};

// Texts a mission was read without, left where they stand (in the source, in the file) until
// they are asked for: only their number, so that none can be taken for an empty text. They
// follow the texts the mission holds.
struct texts_left_out {
    std::size_t count = 0;
    bool operator==(const texts_left_out&) const = default;
};

struct mission {
    word coords_sets = 1;
    word minutes = 0;
    std::array<triple_value, 5> settings{};  // indexed by format::triple
    word clock_period = 0;
    word map_style = 0;
    declared_counts counts;
    std::vector<object> objects;
    std::vector<page> pages;  // none: the file holds a single first page of no commands
    std::vector<std::string> tags;
    std::vector<text> texts;  // the texts it holds
    texts_left_out texts_left;
    bool operator==(const mission&) const = default;
};

// Every text of the mission, held or left out.
inline std::size_t text_count(const mission& m) { return m.texts.size() + m.texts_left.count; }

// L, the words of the page's command stream as the file declares it: time, op and the op's
// arguments for every command, counted as a word.
inline word page_length(const page& p) {
    word length = 0;
    for (const command& c : p.commands)
        length = static_cast<word>(length + command_words(arguments_of(c.op)));
    return length;
}

// Counts are 16-bit words in the file and wrap as words do.
inline void count_one(word& counter) { counter = static_cast<word>(counter + 1); }

}  // namespace format

// Everything the section parsers gather from a source, in source order. The counters are kept
// apart from the lists: only the setup section resets them, while each section clears its own
// list, so a count can differ from the length of its list.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "briefing_format.h"

namespace assembler {

using format::word;
using triple_value = std::array<word, 3>;  // X, Y, Z of a coordinate; X, Y, Bot of a setting

// A name or cargo: the record keeps what the file's 16-byte field can hold.
struct short_text {
    std::array<char, format::name_field_size> chars{};
    std::uint8_t length = 0;

    void assign(std::string_view text) {
        length = static_cast<std::uint8_t>(std::min(text.size(), chars.size()));
        std::copy_n(text.begin(), length, chars.begin());
    }
    std::string_view view() const { return {chars.data(), length}; }
};

struct object_record {
    word type = 1;  // an X-Wing unless the source says otherwise
    triple_value coords0{};
    triple_value coords1{};
    word reaction = 0;
    word appearing = 1;
    word formation = 0;
    short_text name;
    short_text cargo;
};

struct command_record {
    word time = 0;
    word op = 0;
    std::array<word, 3> arguments{};  // as many as the op takes, the rest 0
};

struct page_record {
    word length = 0;  // words of its command stream: time, op and arguments of every command
    word view_coord_set = 0;
    std::vector<command_record> commands;
};

struct tag_record {
    std::string text;  // its length is the tag's length
};

struct text_record {
    std::string text;                     // after the caret pass
    std::vector<std::uint8_t> highlight;  // one byte per character of text, 0 or 1
};

struct mission_record {
    std::vector<object_record> objects;
    std::array<triple_value, 5> settings{};  // indexed by format::triple
    word page_count = 0;
    word clock_period = 0;
    word map_style = 0;
    word object_count = 0;
    word coords_sets = 1;
    word tag_count = 0;
    word text_count = 0;
    word minutes = 0;
    std::vector<text_record> texts;
    std::vector<tag_record> tags;
    std::vector<page_record> pages;
};

// Counters are 16-bit words in the file and wrap as words do.
inline void count_one(word& counter) { counter = static_cast<word>(counter + 1); }

}  // namespace assembler

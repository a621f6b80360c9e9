// What a briefing source can say, gathered from a briefing file: the model that debrief writes
// back out as source text. Every value here is one the assembler can read back exactly.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "briefing_format.h"

namespace debrief {

using format::word;
using triple_value = std::array<word, 3>;  // X, Y, Z of a coordinate; X, Y, Bot of a setting

struct object {
    word type = 1;
    triple_value coords0{};
    triple_value coords1{};
    word reaction = 0;
    word appearing = 1;
    word formation = 0;
    std::string name;   // at most 16 characters from 32 to 126
    std::string cargo;  // the same
};

struct command {
    word time = 0;
    word op = 0;  // an op with a source keyword
    std::array<word, 3> arguments{};
};

struct page {
    word view_coord_set = 0;
    std::vector<command> commands;
};

// A text after the caret pass: its characters and one highlight byte (0 or 1) per character.
struct text {
    std::string chars;
    std::string highlight;
    // The caret pass flips the highlight state once more after the last character (a caret
    // ending the paragraph), which the next text's first character may need.
    bool flip_after = false;
};

struct mission {
    word coords_sets = 1;
    word minutes = 0;
    std::array<triple_value, 5> settings{};  // indexed by format::triple
    word clock_period = 0;
    word map_style = 0;
    std::vector<object> objects;
    std::vector<page> pages;  // none: the file's single default page
    std::vector<std::string> tags;
    std::vector<text> texts;
};

}  // namespace debrief

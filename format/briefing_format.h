// The briefing file's layout constants and code tables, shared by every program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace format {

using word = std::int16_t;  // every number of a briefing file is a signed 16-bit little-endian word

// ---- layout ---------------------------------------------------------------------------------

constexpr word file_head_word = 2;         // first word of every file
constexpr int file_head_size = 6;          // words 2, N, S
constexpr int coordinate_size = 6;         // X, Y, Z
constexpr int object_record_size = 64;
constexpr int name_field_size = 16;        // name and cargo: no terminator when full
constexpr int header_block_size = 106;
constexpr int header_block_words = header_block_size / 2;
constexpr int trailer_size = 8;            // minutes, 0, 0, map_style
constexpr int zero_fill_per_object = 90;   // zero fill after the trailer: 90·N + 192 bytes
constexpr int zero_fill_base = 192;
constexpr word tag_slots = 32;             // the tag section always has 32 slots
constexpr word text_section_word = 32;     // the text section opens with words 32, 0
constexpr int text_trailer_words = 16;     // zero words closing the text section

// Object record: byte offsets of its fields.
constexpr int record_type = 0;
constexpr int record_reaction = 2;
constexpr int record_appearing = 4;
constexpr int record_name = 8;
constexpr int record_cargo = 24;
constexpr int record_formation = 56;

// The object record's constant words, by word index; every word not listed here and not a
// field above is 0.
struct record_constant {
    int word_index;
    word value;
};
constexpr std::array<record_constant, 1> object_record_constants{{{30, 64}}};

// Header block: the five settings triples (X, Y, Bot) and where each stands, as byte offsets.
enum class triple { map_top, map_bot, map_set, full_top, full_bot };
constexpr std::array<int, 5> triple_offsets{2, 12, 42, 52, 62};
constexpr std::array<std::string_view, 5> triple_names{"map_top", "map_bot", "map_set",
                                                       "full_top", "full_bot"};
constexpr int header_page_count = 102;
constexpr int header_clock_period = 104;

// The header block as written, word by word; the triples, page count and clock period are
// placed over it.
constexpr std::array<word, header_block_words> header_template{
    2,   0,  0, 0, 212, 1,  // 0: 2, map_top, 212, 1
    0,   0,  0, 212, 1,     // 12: map_bot, 212, 1
    0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // 22: ten zero words
    0,   0,  0, 212, 1,     // 42: map_set, 212, 1
    0,   0,  0, 212, 1,     // 52: full_top, 212, 1
    0,   0,  0, 212, 1,     // 62: full_bot, 212, 1
    0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  // 72: ten zero words
    12,  0,  24, 212, 0,    // 92
    0,   0,                 // 102: page count, clock period
};
static_assert(header_template.size() == 53);

// ---- codes ----------------------------------------------------------------------------------

// Object types, indexed by code: the source keyword and the viewer's label.
struct type_entry {
    std::string_view keyword;
    std::string_view label;
};
constexpr std::array<type_entry, 49> object_types{{
    {"(Blank)", "(Blank)"},
    {"xwing", "X-Wing"},
    {"ywing", "Y-Wing"},
    {"awing", "A-Wing"},
    {"tie fighter", "TIE Fighter"},
    {"tie interceptor", "TIE Interceptor"},
    {"tie bomber", "TIE Bomber"},
    {"gunboat", "Gunboat"},
    {"transport", "Transport"},
    {"shuttle", "Shuttle"},
    {"tug", "Tug"},
    {"container", "Container"},
    {"freighter", "Freighter"},
    {"cruiser", "Calamari Cruiser"},
    {"frigate", "Frigate"},
    {"corvette", "Corvette"},
    {"star destroyer", "Star Destroyer"},
    {"tie advanced", "TIE Advanced"},
    {"mine1", "Mine1"},
    {"mine2", "Mine2"},
    {"mine3", "Mine3"},
    {"mine4", "Mine4"},
    {"comm sat", "Comm Sat."},
    {"nav buoy", "Nav Buoy"},
    {"probe", "Probe"},
    {"UNKNOWN", "UNKNOWN"},
    {"asteroid1", "Asteroid1"},
    {"asteroid2", "Asteroid2"},
    {"asteroid3", "Asteroid3"},
    {"asteroid4", "Asteroid4"},
    {"asteroid5", "Asteroid5"},
    {"asteroid6", "Asteroid6"},
    {"asteroid7", "Asteroid7"},
    {"asteroid8", "Asteroid8"},
    {"planet1", "Planet1"},
    {"planet2", "Planet2"},
    {"planet3", "Planet3"},
    {"planet4", "Planet4"},
    {"planet5", "Planet5"},
    {"planet6", "Planet6"},
    {"planet7", "Planet7"},
    {"planet8", "Planet8"},
    {"planet9", "Planet9"},
    {"planet10", "Planet10"},
    {"planet11", "Planet11"},
    {"planet12", "Planet12"},
    {"planet13", "Planet13"},
    {"planet14", "Planet14"},
    {"death star", "Death Star"},
}};
constexpr std::string_view unknown_type_label = "UNKNOWN";

constexpr std::array<type_entry, 3> reactions{{
    {"default", "Default"},
    {"friend", "Friend"},
    {"foe", "Foe"},
}};
constexpr std::string_view unknown_reaction_label = "Unknown";

constexpr std::array<type_entry, 2> map_styles{{
    {"space", "Space"},
    {"surface", "Death Star Surface"},
}};

// The code whose keyword equals `keyword` exactly, if any.
template <std::size_t n>
constexpr std::optional<word> code_of(const std::array<type_entry, n>& table,
                                      std::string_view keyword) {
    for (std::size_t code = 0; code < n; ++code)
        if (table[code].keyword == keyword) return static_cast<word>(code);
    return std::nullopt;
}

// The viewer's labels; codes come from the low byte of their word.
constexpr std::string_view type_label(std::uint8_t code) {
    return code < object_types.size() ? object_types[code].label : unknown_type_label;
}
constexpr std::string_view reaction_label(std::uint8_t code) {
    return code < reactions.size() ? reactions[code].label : unknown_reaction_label;
}
constexpr std::string_view map_style_label(word code) {
    return code == 0 ? map_styles[0].label : map_styles[1].label;
}

// ---- map commands ---------------------------------------------------------------------------

constexpr word end_op = 41;  // closes every page's command stream

struct command_entry {
    word op;
    std::string_view keyword;  // empty: no source keyword; the assembler never writes the op
    int arguments;             // argument words after time and op
    int shown;                 // how many of them the viewer's line shows
    std::string_view line;     // the viewer's line after the time, printf-style
};

constexpr std::array<command_entry, 19> commands{{
    {1, "", 0, 0, "** UNKNOWN COMMAND 01 ENCOUNTERED! **"},
    {10, "clear_text", 0, 0, "Clear Heading & Text Boxes."},
    {11, "header", 1, 1, "Display Text ID#%02d as Header/Title"},
    {12, "main", 1, 1, "Display Text ID#%02d as Main Body"},
    {14, "", 1, 0, "** UNKNOWN COMMAND 14 ENCOUNTERED! **"},
    {15, "center", 2, 2, "Move center of map coords: X: %d  Y: %d"},
    {16, "zoom", 2, 2, "Zoom factor: X: %d  Y: %d"},
    {21, "clear_ids", 0, 0, "Clear object box ids"},
    {22, "a_id", 1, 1, "Place object box id on object #%02d"},
    {23, "b_id", 1, 1, "Place object box id on object #%02d"},
    {24, "c_id", 1, 1, "Place object box id on object #%02d"},
    {25, "d_id", 1, 1, "Place object box id on object #%02d"},
    {26, "clear_tags", 0, 0, "Clear map text tags"},
    {27, "a_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d"},
    {28, "b_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d"},
    {29, "c_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d"},
    {30, "d_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d"},
    {31, "", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d"},
    {41, "end_cmds", 0, 0, "End of command section."},
}};

constexpr const command_entry* command_by_op(word op) {
    for (const auto& c : commands)
        if (c.op == op) return &c;
    return nullptr;
}
constexpr const command_entry* command_by_keyword(std::string_view keyword) {
    for (const auto& c : commands)
        if (!c.keyword.empty() && c.keyword == keyword) return &c;
    return nullptr;
}

}  // namespace format

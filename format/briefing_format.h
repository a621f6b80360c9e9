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
// Every block begins where the previous one ends; these constants and functions are the one
// place that knows where.

using offset = std::int64_t;  // offsets computed from counts may lie anywhere, negative included
constexpr int word_size = 2;

// File head: words 2, N (object count), S (coordinate-set count).
constexpr word file_head_word = 2;
constexpr int file_head_size = 6;
constexpr offset head_object_count = 2;
constexpr offset head_coordinate_sets = 4;

// Coordinate table: set 0, X, Y, Z per object, then set 1 only when S is 2.
constexpr int coordinate_size = 6;
constexpr offset coordinate_at(offset n, int set, offset i, int c) {
    return file_head_size + coordinate_size * (n * set + i) + 2 * c;
}

constexpr int object_record_size = 64;
constexpr int name_field_size = 16;  // name and cargo: no terminator when full
constexpr offset object_records_at(offset n, offset s) { return file_head_size + coordinate_size * n * s; }
constexpr offset object_record_at(offset n, offset s, offset i) {
    return object_records_at(n, s) + object_record_size * i;
}

constexpr int header_block_size = 106;
constexpr int header_block_words = header_block_size / 2;
constexpr offset header_block_at(offset n, offset s) { return object_record_at(n, s, n); }

// Page blocks. The first page's head is L, view_coord_set, 0; every later page's is
// 1, L, view_coord_set, 1. L counts the words of the page's commands.
constexpr offset first_page_at(offset header) { return header + header_block_size; }
constexpr int first_page_head_size = 6;
constexpr int later_page_head_size = 8;
constexpr word later_page_opening = 1;  // the word ahead of a later page's L
constexpr int later_page_opening_size = 2;
constexpr word first_page_closing = 0;  // the head's last word
constexpr word later_page_closing = 1;
constexpr int page_head_size(bool first) { return first ? first_page_head_size : later_page_head_size; }
constexpr int page_length_in_head(bool first) { return first ? 0 : 2; }
// From a page's L word: its view_coord_set, its commands (on every page), the next page's L.
constexpr int view_after_length = 2;
constexpr int commands_after_length = 6;
constexpr offset next_page_length(offset length_at, word length) {
    return length_at + commands_after_length + 2 * offset{length} + later_page_opening_size;
}
constexpr int command_head_size = 4;  // time, op; the op's argument words follow
constexpr offset command_op = 2;
constexpr int command_words(int arguments) { return 2 + arguments; }

// Trailer: minutes, 0, 0, map_style. The page walk from L word to L word ends 2 bytes into it.
constexpr int trailer_size = 8;
constexpr int trailer_words = trailer_size / 2;
constexpr offset trailer_minutes = 0;
constexpr offset trailer_map_style = 6;
constexpr offset walk_into_trailer = 2;

// Zero fill after the trailer: 90·N + 192 bytes, none written when that is not positive.
constexpr int zero_fill_per_object = 90;
constexpr int zero_fill_base = 192;
constexpr offset zero_fill_size(offset n) { return zero_fill_per_object * n + zero_fill_base; }

// Tag section: word 32, each tag (word T, T characters), then zero bytes completing the 32 slots.
constexpr word tag_slots = 32;  // the tag section always has 32 slots
constexpr int tag_section_head = 2;
constexpr offset tag_fill_size(offset count) { return 2 * offset{tag_slots} - 2 * count; }
// Where the first tag's length word stands, from where the page walk ends.
constexpr offset tags_after_walk(offset walk_end, offset n) {
    return walk_end - walk_into_trailer + trailer_size + zero_fill_size(n) + tag_section_head;
}

// Text section: words 32, 0 (the mark a reader scans for), each text (word K, K characters, K
// highlight bytes), then 16 zero words.
constexpr word text_section_word = 32;
inline constexpr auto text_mark = std::to_array<std::uint8_t>({32, 0, 0, 0});
constexpr int text_trailer_words = 16;
constexpr int text_closing_size = 2 * text_trailer_words;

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
inline constexpr auto object_record_constants = std::to_array<record_constant>({{30, 64}});

// Header block: the five settings triples (X, Y, Bot) and where each stands, as byte offsets.
enum class triple { map_top, map_bot, map_set, full_top, full_bot };
inline constexpr auto triple_offsets = std::to_array<int>({2, 12, 42, 52, 62});
inline constexpr auto triple_names = std::to_array<std::string_view>({"map_top", "map_bot", "map_set", "full_top", "full_bot"});
constexpr int header_page_count = 102;
constexpr int header_clock_period = 104;

// The header block as written, word by word; the triples, page count and clock period are
// placed over it.
inline constexpr std::array<word, header_block_words> header_template{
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
inline constexpr auto object_types = std::to_array<type_entry>({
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
});
constexpr std::string_view unknown_type_label = "UNKNOWN";

inline constexpr auto reactions = std::to_array<type_entry>({
    {"default", "Default"},
    {"friend", "Friend"},
    {"foe", "Foe"},
});
constexpr std::string_view unknown_reaction_label = "Unknown";

inline constexpr auto map_styles = std::to_array<type_entry>({
    {"space", "Space"},
    {"surface", "Death Star Surface"},
});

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

// The game counts a page's time in clock ticks, the PC timer's 18.2 a second.
constexpr double ticks_per_second = 18.2;

// The record a command's first argument names, if any.
enum class record { none, text, object, tag };

struct command_entry {
    word op;
    std::string_view keyword;  // empty: no source keyword; the assembler never writes the op
    int arguments;             // argument words after time and op
    int shown;                 // how many of them the viewer's line shows
    std::string_view line;     // the viewer's line after the time, printf-style
    bool map = false;          // it acts on the map: a page holding it is a map page
    record names = record::none;
};

inline constexpr auto commands = std::to_array<command_entry>({
    {1, "", 0, 0, "** UNKNOWN COMMAND 01 ENCOUNTERED! **"},
    {10, "clear_text", 0, 0, "Clear Heading & Text Boxes."},
    {11, "header", 1, 1, "Display Text ID#%02d as Header/Title", false, record::text},
    {12, "main", 1, 1, "Display Text ID#%02d as Main Body", false, record::text},
    {14, "", 1, 0, "** UNKNOWN COMMAND 14 ENCOUNTERED! **"},
    {15, "center", 2, 2, "Move center of map coords: X: %d  Y: %d", true},
    {16, "zoom", 2, 2, "Zoom factor: X: %d  Y: %d", true},
    {21, "clear_ids", 0, 0, "Clear object box ids"},
    {22, "a_id", 1, 1, "Place object box id on object #%02d", true, record::object},
    {23, "b_id", 1, 1, "Place object box id on object #%02d", true, record::object},
    {24, "c_id", 1, 1, "Place object box id on object #%02d", true, record::object},
    {25, "d_id", 1, 1, "Place object box id on object #%02d", true, record::object},
    {26, "clear_tags", 0, 0, "Clear map text tags"},
    {27, "a_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d", true, record::tag},
    {28, "b_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d", true, record::tag},
    {29, "c_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d", true, record::tag},
    {30, "d_tag", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d", true, record::tag},
    {31, "", 3, 3, "Place message ID#%02d tag at: X: %d  Y: %d", true, record::tag},
    {41, "end_cmds", 0, 0, "End of command section."},
});

constexpr word highest_op = commands.back().op;  // the table is in op order

// The command table's entry for each op from 0 to highest_op, or -1: an op with no entry.
inline constexpr auto command_index = [] {
    std::array<std::int8_t, highest_op + 1> index{};
    index.fill(-1);
    for (std::size_t k = 0; k < commands.size(); ++k)
        index[static_cast<std::size_t>(commands[k].op)] = static_cast<std::int8_t>(k);
    return index;
}();

constexpr const command_entry* command_by_op(word op) {
    if (op < 0 || op > highest_op || command_index[static_cast<std::size_t>(op)] < 0) return nullptr;
    return &commands[static_cast<std::size_t>(command_index[static_cast<std::size_t>(op)])];
}

// The op of a source keyword; the keyword must be in the table (a compile-time error else).
consteval word op_of(std::string_view keyword) {
    for (const auto& c : commands)
        if (!keyword.empty() && c.keyword == keyword) return c.op;
    throw "no command has this keyword";
}

// Argument words the writer puts after time and op: none for an op without an entry.
constexpr int arguments_of(word op) {
    const auto* entry = command_by_op(op);
    return entry ? entry->arguments : 0;
}

}  // namespace format

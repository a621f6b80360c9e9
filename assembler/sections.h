// One parser per section of the source. Each is called after its opening keyword, reads up to
// its closing keyword or the end of the input, and fills the mission record. Warnings go to
// `messages` and, located, to the diagnostics; an error throws assembly_error with its message.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <stop_token>
#include <string_view>
#include <vector>

#include "assembler/diagnostics.h"
#include "assembler/source.h"
#include "assembler/source_map.h"
#include "format/mission.h"

namespace assembler {

struct numbers_taken;
class read_ahead;

// The opening keyword of each counted section and the key that opens one of its records, in the
// order of `counted`.
inline constexpr auto counted_openings = std::to_array<std::string_view>({":object_data", ":page_data", ":tag_data", ":text_data"});
inline constexpr auto record_openings = std::to_array<std::string_view>({":object", ":page", "tag", "text"});

// What the parsers share while they read one source.
// The reading ended because its reader asked it to stop.
struct reading_stopped : std::exception {
    const char* what() const noexcept override { return "the reading was stopped"; }
};

struct reading {
    std::ostream& messages;
    std::vector<diagnostic>& diagnostics;
    source_map& where;
    std::size_t key_at = 0;    // where the key being acted on begins
    std::size_t value_at = 0;  // right after the key and its '='
    // An entry whose read stopped inside its line: the rest of that line is read as the next
    // key, and an error there is explained by the entry.
    struct {
        std::size_t rest_at = nowhere;
        std::size_t key_at = 0, value_at = 0;
        const numbers_taken* numbers = nullptr;  // none: a tag too long for its line
        std::size_t warning = nowhere;           // the entry's own warning, if it made one
    } unfinished{};
    read_ahead* ahead = nullptr;  // pieces read ahead of the reading in turn, if any
    // Texts stay in the source (counted in the mission's texts_left, each paragraph in `where`)
    // until they are asked for.
    bool texts_in_source = false;
    // Asked to stop: the reading ends at its next key with `reading_stopped`.
    std::stop_token stop{};

    void warn(std::size_t at, std::string message);
    void note(std::size_t at, std::string message);
};

void read_setup(source& in, format::mission& m, reading& r);
void read_briefing_setup(source& in, format::mission& m, reading& r);
void read_objects(source& in, format::mission& m, reading& r);
void read_pages(source& in, format::mission& m, reading& r);
void read_tags(source& in, format::mission& m, reading& r);
void read_texts(source& in, format::mission& m, reading& r);

// Records of a section of `kind` from where `in` stands, as the section reads them (into lists
// that start empty), up to its closing keyword, the end of the input, or the first record at or
// past in.piece_end; false when it stopped there. A text section starts from `highlighted` and
// leaves the state after its last text in it.
bool read_piece(source& in, format::mission& m, bool& highlighted, reading& r, counted kind);

// A key as an author meets it: what it takes ("a time and a text number"), or what it opens,
// and for a key of numbers, what each holds.
struct key_description {
    struct number {
        std::string_view name;   // "X", "time"; empty for the one number of a key
        std::string_view holds;  // "0 to 65535, a 16-bit word"; empty: any number
    };
    std::string_view key;
    std::string_view takes;
    std::vector<number> numbers{};
};

// A block of the source: its opening keyword (empty for the top level), its closing one, the
// opening of the block it stands in, and its keys, commands or keywords.
struct block_description {
    std::string_view opening, closing, parent;
    std::vector<key_description> keys;
};

// Every block, the top level first.
std::vector<block_description> blocks();

// The whole source, section by section, up to ":efile" or its end; true when it asks for the
// dump.
bool read_sections(source& in, format::mission& m, reading& r);

}  // namespace assembler

// Where in the source each part of a mission came from, as byte offsets, so that the checks
// after reading can point at the line concerned. Each list is cleared and refilled as its
// section is, so it runs beside the mission's lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace assembler {

constexpr std::size_t nowhere = static_cast<std::size_t>(-1);

struct page_places {
    std::size_t opening;  // its ":page"
    std::size_t view_coord_set = nowhere;
    // Where reading stood after its last command, or after its last ":commands" line when no
    // command followed: where an end_cmds would go.
    std::size_t after_commands = nowhere;
    // Each command's keyword, counted from the page's opening: the longest list of the map,
    // kept in 32 bits (a page far past 4 GiB of source points at its last command).
    std::vector<std::uint32_t> commands{};

    void add_command(std::size_t at) {
        commands.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(at - opening, UINT32_MAX)));
    }
    std::size_t command(std::size_t k) const { return opening + commands[k]; }
};

// The sections whose records are counted, in the order of format::declared_counts.
enum class counted { objects, pages, tags, texts };

// A text's paragraph as the source holds it: its raw characters stand from the text's place on
// (see source_map::texts), and the caret pass over them starts from `highlighted`.
struct paragraph_span {
    std::uint32_t size;
    bool highlighted;
};

// One section given in the source and the records it added.
struct section_given {
    std::size_t opening;
    std::size_t records = 0;
};

struct source_map {
    std::vector<std::size_t> setups;                     // every ":setup"
    std::vector<section_given> sections[4];              // every section, by `counted`
    std::vector<std::size_t> objects;                    // each ":object" of the last list
    std::vector<std::size_t> coords1;                    // each coords1 of the last list
    std::vector<page_places> pages;
    std::vector<std::size_t> tags;                       // each tag's first character
    std::vector<std::size_t> texts;                      // each text's first raw character
    std::vector<paragraph_span> paragraphs;              // and the rest of it, by text
    std::size_t coordinate_sets = nowhere;               // number_of_coordinate_sets
};

}  // namespace assembler

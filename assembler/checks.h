// The checks of a source: one table, one message each. Most run over the mission once it is
// read; a few need what the reading saw (the bytes dropped from a name, a text's carets) and
// are made by the section parsers with the same messages.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/diagnostics.h"
#include "assembler/source_map.h"
#include "assembler/texts_in_source.h"
#include "format/mission.h"

namespace assembler::checks {

enum class id {
    text_missing,
    text_past_panel,
    tag_missing,
    object_missing,
    view_set_missing,
    no_end,
    no_pages,
    after_end,
    time_backwards,
    slot_reused,
    tag_twice,
    under_panel,
    line_end_kept,
    counts_after_setup,
    counts_given_twice,
    counts_too_many,
    coords1_one_set,
    coords1_without_setup,
    field_cut,
    field_character,
    tag_character,
    text_character,
    odd_carets,
    too_many_tags,
    empty_mission,
    tag_too_long,
    text_too_long,
    number_out_of_range,
    number_split,
    text_line_like_key,
    type_unknown,
    reaction_unknown,
    map_style_unknown,
};

// What the checks after reading look at.
struct subject {
    const format::mission& mission;
    const source_map& where;
    std::string_view text;  // the source as read
    const texts_in_source* kept = nullptr;  // where the texts stayed, when they stayed in the source
};

struct check {
    id which;
    std::string_view message;  // "{}" marks each value
    void (*run)(const subject&, std::vector<diagnostic>&);  // none: made while reading, or by another row's run
};

extern const std::vector<check> table;

// The check's message with its values.
std::string message(id which, std::initializer_list<std::string_view> values);

// The character at the start of `bytes` as an author sees it: "'é' (UTF-8 bytes C3 A9)", or
// "byte 09" when it is not UTF-8.
std::string describe_bytes(std::string_view bytes);

// Every check over a mission read from a source, in the table's order.
void run_all(const subject& s, std::vector<diagnostic>& out);

}  // namespace assembler::checks

// The edits by name, with the fields each takes, as briefedit's arguments and the studio's
// requests give them: "shift 1 100 20" is shift with page 1, from 100, by 20.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "edit/edit.h"

namespace edit {

using numbers = std::array<long, 4>;

struct edit_form {
    std::string_view name;
    // Every field is a whole number but `words`, the last when there is one; a time may be
    // given in seconds too (2s, 1.5s), read as format::typed_ticks reads it.
    std::array<std::string_view, 4> fields;
    std::string_view words;
    std::string_view does;
    any_edit (*make)(const numbers&, std::string&&);
    std::array<bool, 4> times{};  // which fields are times
};

// A command in source form with its time in seconds, "a_id=2s 0", given its time in ticks,
// "a_id=36 0"; any other command as it is.
std::string time_in_ticks(std::string command);

inline constexpr auto forms = std::to_array<edit_form>({
    {"shift", {"page", "from", "by"}, "", "moves every command of PAGE at or after time FROM by BY ticks",
     [](const numbers& n, std::string&&) -> any_edit { return shift_commands{n[0], n[1], n[2]}; }, {false, true, true}},
    {"time", {"page", "index", "time"}, "", "sets the time of command INDEX of PAGE",
     [](const numbers& n, std::string&&) -> any_edit { return time_command{n[0], n[1], n[2]}; }, {false, false, true}},
    {"move", {"page", "index", "x", "y"}, "", "moves the tag that command INDEX of PAGE places to X, Y",
     [](const numbers& n, std::string&&) -> any_edit { return move_tag{n[0], n[1], n[2], n[3]}; }},
    {"set", {"page", "index"}, "command", "replaces command INDEX of PAGE by COMMAND in source form",
     [](const numbers& n, std::string&& w) -> any_edit { return set_command{n[0], n[1], time_in_ticks(std::move(w))}; }},
    {"insert", {"page", "index"}, "command", "inserts COMMAND before command INDEX of PAGE",
     [](const numbers& n, std::string&& w) -> any_edit { return insert_command{n[0], n[1], time_in_ticks(std::move(w))}; }},
    {"delete", {"page", "index"}, "", "deletes command INDEX of PAGE",
     [](const numbers& n, std::string&&) -> any_edit { return delete_command{n[0], n[1]}; }},
    {"tag", {"number"}, "text", "replaces tag NUMBER by TEXT",
     [](const numbers& n, std::string&& w) -> any_edit { return tag_words{n[0], std::move(w)}; }},
    {"text", {"number"}, "text", "replaces text NUMBER by TEXT",
     [](const numbers& n, std::string&& w) -> any_edit { return text_words{n[0], std::move(w)}; }},
});

// "shift PAGE FROM BY".
std::string usage_of(const edit_form& form);

// The edit that `words` name (the edit's name first, then its fields in order), or why they
// name none, in one line.
std::variant<any_edit, std::string> edit_of(std::span<const std::string_view> words);

}  // namespace edit

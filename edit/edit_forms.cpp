/*
 * Turns the words of an edit into an any_edit, driven by the `forms` table. edit_of finds the row
 * named by the first word, checks the argument count, parses the numbers into a fixed array and
 * hands them, with any closing text, to the row's make; a failure comes back as a string instead.
 * For set and insert, make runs the text through time_in_ticks. Page and index are not checked
 * against a source here.
 */
#include "edit/edit_forms.h"

#include <algorithm>
#include <optional>

#include "files/shown_names.h"
#include "format/times.h"

namespace edit {
namespace {

// Names must fill `fields` from the front without a gap, since callers use this count to bound
// their index loops.
std::size_t numbers_taken(const edit_form& form) {
    return static_cast<std::size_t>(std::count_if(form.fields.begin(), form.fields.end(),
                                                  [](std::string_view f) { return !f.empty(); }));
}

// Right for a to z only, so field names in `forms` must keep to those letters.
std::string upper(std::string_view field) {
    std::string out(field);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    return out;
}

}  // namespace

std::string time_in_ticks(std::string command) {
    const std::size_t from = command.find_first_not_of(' ', command.find('=') + 1);
    // Without '=', npos + 1 wraps to 0, so the search above is still defined and its result is
    // dropped here.
    if (command.find('=') == std::string::npos || from == std::string::npos) return command;
    const std::size_t to = std::min(command.find_first_of(" ,\t\n", from), command.size());
    const std::string_view time = std::string_view(command).substr(from, to - from);
    // In "a_id=2s 0", from is 5 and to is 7, so "2s" becomes 36 (2 * 18.2 = 36.4, cut). A time
    // without the s, unparsable or negative stays as typed.
    const auto ticks = time.ends_with('s') ? format::typed_ticks(time) : std::nullopt;
    if (ticks && *ticks >= 0) command.replace(from, to - from, std::to_string(*ticks));
    return command;
}

std::string usage_of(const edit_form& form) {
    std::string out(form.name);
    for (std::size_t k = 0; k < numbers_taken(form); ++k) out += " " + upper(form.fields[k]);
    if (!form.words.empty()) out += " " + upper(form.words);
    return out;
}

std::variant<any_edit, std::string> edit_of(std::span<const std::string_view> words) {
    std::string names;
    for (const auto& form : forms) names += (names.empty() ? "" : ", ") + std::string(form.name);
    if (words.empty()) return "no edit given; the edits are " + names;
    const auto form = std::find_if(forms.begin(), forms.end(), [&](const edit_form& f) { return f.name == words[0]; });
    if (form == forms.end()) return "unknown edit " + files::quoted_name(words[0]) + "; the edits are " + names;
    const std::size_t count = numbers_taken(*form);
    const std::size_t wanted = count + (form->words.empty() ? 0 : 1);
    if (words.size() - 1 != wanted)
        return usage_of(*form) + " takes " + std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments") +
               ", not " + std::to_string(words.size() - 1);
    numbers values{};
    for (std::size_t k = 0; k < count; ++k) {
        const auto value = form->times[k] ? format::typed_ticks(words[k + 1]) : format::whole_number(words[k + 1]);
        if (!value) return usage_of(*form) + ": " + upper(form->fields[k]) + " " + files::quoted_name(words[k + 1]) +
                   (form->times[k] ? " is not a time in ticks or seconds (2s, 1.5s)" : " is not a whole number");
        values[k] = *value;
    }
    // words[0] is the edit's name, so words[wanted] is the last argument: for "set 1 2 COMMAND",
    // count is 2 and wanted 3.
    std::string text = form->words.empty() ? std::string() : std::string(words[wanted]);
    return form->make(values, std::move(text));
}

}  // namespace edit

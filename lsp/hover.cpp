// What the number or key under the cursor means.
#include <algorithm>
#include <string>

#include "format/text_panels.h"
#include "lsp/features.h"
#include "lsp/key_descriptions.h"
#include "lsp/records.h"

namespace lsp {
namespace {

std::string triple(const format::triple_value& v) {
    return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]);
}

// `at` counts bytes of the source as read, so it is mapped to the document before its line is
// looked up; lines count from 0 there and from 1 in the hover.
std::string line_number(const open_document& d, const analysis& a, std::size_t at) {
    return std::to_string(d.text.position_of(a.to_document(at)).line + 1);
}

// The lines the text takes in the panel its command shows it in, on the command's page.
std::string panel_lines(const format::mission& m, const reference& r, const format::text& text) {
    const format::page& page = m.pages[r.page];
    const auto slot = format::slot_shown_by(page.commands[r.command].op);
    // A command that shows no text has no panel; the empty string lets the caller append the
    // result regardless.
    if (!slot) return {};
    const auto kind = format::kind_of(page);
    const format::panel panel = format::panel_of(m, kind, *slot);
    const auto lines = format::lines_in(panel, text.chars);
    std::string out = "\non page " + std::to_string(r.page + 1) + (kind == format::page_kind::map ? " (a map page)" : " (a text page)") +
                      ", in the " + (*slot == format::text_slot::header ? "header" : "main") + " panel of " +
                      std::to_string(panel.columns) + " columns and " + std::to_string(panel.lines) + " lines:";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The marker comes once, before the first line that no longer fits: with a panel of 3
        // lines it stands ahead of the fourth, where `k` is 3.
        if (static_cast<int>(k) == panel.lines) out += "\n(past the panel, not shown:)";
        out += "\n  " + text.chars.substr(lines[k].begin, lines[k].length);
    }
    return out;
}

std::string about_record(const open_document& d, const analysis& a, const reference& r) {
    const auto& m = a.checked.mission;
    const auto k = record_index(m, r.names, r.value);
    std::string out = record_label(r.names, r.value);
    // A number without a record is answered with the range that exists, before anything below uses
    // `k` to index the mission.
    if (!k) return out + " does not exist: the mission has " + record_range(m, r.names);
    const std::size_t defined = definition_of(a, r.names, r.value);
    switch (r.names) {
        case format::record::object: {
            const auto& o = m.objects[*k];
            // The same object can stand in two places, one for each coordinate set; the page of
            // the command decides which is shown, and a set other than 1 counts as 0.
            const auto set = m.pages[r.page].view_coord_set;
            out += ": " + (o.name.empty() ? std::string("(no name)") : o.name) + "\ntype " +
                   std::string(format::type_label(static_cast<std::uint8_t>(o.type))) + ", reaction " +
                   std::string(format::reaction_label(static_cast<std::uint8_t>(o.reaction)));
            if (!o.cargo.empty()) out += ", cargo " + o.cargo;
            out += "\nstands at " + triple(set == 1 ? o.coords1 : o.coords0) + " in coordinate set " +
                   std::to_string(set == 1 ? 1 : 0);
            break;
        }
        case format::record::tag: out += ": \"" + m.tags[*k] + "\""; break;
        case format::record::text: {
            const auto& text = m.texts[*k];
            const std::string_view source = a.read->text;
            // The quotation is taken from the source where the text is defined, up to that line's
            // end, while the character count and the panel lines come from the mission's text.
            const std::string_view first_line = source.substr(defined, a.line_end(defined) - defined);
            out += ": \"" + std::string(first_line) + "\"\n" + std::to_string(text.chars.size()) + " characters" +
                   panel_lines(m, r, text);
            break;
        }
        // Times are sent to `about_time` by `hover`, so this case has nothing to add.
        case format::record::none: break;
    }
    if (defined != assembler::nowhere) out += "\ndefined at line " + line_number(d, a, defined);
    return out;
}

// Lists the commands of the page that share this time, not just the one under the cursor, since
// they take effect at the same moment.
std::string about_time(const analysis& a, const reference& r) {
    const auto& page = a.checked.mission.pages[r.page];
    std::string out = std::to_string(r.value) + " ticks: " + seconds(r.value) + " at " + rate() + " ticks a second\npage " +
                      std::to_string(r.page + 1) + " at this moment:";
    for (const auto& c : page.commands) {
        if (c.time != r.value) continue;
        const auto* entry = format::command_by_op(c.op);
        out += " " + std::string(entry->keyword);
        for (int k = 0; k < entry->arguments; ++k) out += " " + std::to_string(c.arguments[k]);
        out += ";";
    }
    // Takes off the ';' behind the last command listed.
    out.pop_back();
    const auto end = std::find_if(page.commands.begin(), page.commands.end(),
                                  [](const format::command& c) { return c.op == format::end_op; });
    // The end is named only where the page has a command with `end_op`; otherwise that line is
    // left out.
    if (end != page.commands.end())
        out += "\nthe page ends at " + std::to_string(end->time) + " ticks (" + seconds(end->time) + ")";
    return out;
}

// What a key takes, and the range of what it names where the mission says.
std::string about_key(const analysis& a, std::string_view key) {
    // The description comes from a table, not from the mission, so a key can be explained in a
    // document with errors too. An unknown key gives an empty string, which `hover` turns into no
    // answer.
    const auto* described = describe_key(key);
    if (!described) return {};
    // A keyword opens a block or asks for something; a key takes a value.
    std::string out = std::string(key) + (key.starts_with(':') ? " " : " takes ") + std::string(described->takes);
    const auto command = std::find_if(format::commands.begin(), format::commands.end(),
                                      [&](const format::command_entry& c) { return c.keyword == key; });
    // The range of records is read from the mission, which holds only when the analysis is whole.
    if (a.whole && command != format::commands.end() && command->names != format::record::none)
        out += "\nin this mission: " + record_range(a.checked.mission, command->names);
    for (const auto& number : described->numbers)
        if (!number.holds.empty())
            out += "\n" + (number.name.empty() ? std::string("it") : std::string(number.name)) + " holds " + std::string(number.holds);
    return out;
}

}  // namespace

json hover(open_document& d, const json& params) {
    const std::size_t at = d.source_offset(params.at("position"));
    const analysis& a = d.current();
    std::string text;
    std::size_t from = at, length = 0;
    // The number under the cursor is tried first, and only in a whole analysis, because both
    // descriptions read the mission. Otherwise the line's key is tried; its end is included, so a
    // cursor right behind the key, at the '=', still gets an answer. Elsewhere on the line `text`
    // stays empty.
    if (const reference* r = a.whole ? a.reference_at(at) : nullptr) {
        text = r->names == format::record::none ? about_time(a, *r) : about_record(d, a, *r);
        from = r->at;
        length = r->length;
    } else if (const auto key = a.key_of_line(at); !key.key.empty() && at >= key.at && at <= key.end) {
        text = about_key(a, key.key);
        from = key.at;
        length = key.end - key.at;
    }
    // The protocol's null means there is nothing to show. Otherwise the range marks the number or
    // key the text is about, not just the cursor's place.
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", d.range(from, length)}};
}

}  // namespace lsp

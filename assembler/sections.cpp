#include "assembler/sections.h"

#include <algorithm>
#include <array>
#include <string>

#include "assembler/assemble.h"
#include "format/source_rules.h"

namespace assembler {
namespace {

using format::mission;
using format::word;

// The message with its "%s" replaced by `text`.
std::string with_text(std::string_view format, std::string_view text) {
    const auto at = format.find("%s");
    std::string message(format.substr(0, at));
    message += text;
    message += format.substr(at + 2);
    return message;
}

// Equal texts; the first characters are compared before the call to compare the rest, since
// most keys of a table differ there.
bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || a[0] == b[0]) && a == b;
}

// A name or cargo keeps what the record's field holds.
void assign_field(std::string& field, std::string_view text) {
    field = text.substr(0, format::name_field_size);
}

[[noreturn]] void fail(std::string_view format, std::string_view text) {
    throw assembly_error(with_text(format, text));
}

// A key of a block and what it does to the block's target.
template <typename target>
struct key_action {
    std::string_view key;
    void (*act)(source&, target&, std::ostream&);
};

// A block of keys up to its closing keyword; any other key ends the run with `unknown`.
template <typename target, std::size_t n>
struct block {
    std::string_view closing;
    std::string_view unknown;
    bool skips_blank;  // the tag section takes a blank line for an unknown key
    std::array<key_action<target>, n> keys;
};

template <typename target, std::size_t n>
void read_block(source& in, target& into, std::ostream& messages, const block<target, n>& b) {
    while (!in.at_end) {
        const std::string key = read_keyword(in);
        if (b.skips_blank && is_blank(key)) continue;
        if (same(key, b.closing)) return;
        const auto* action = std::find_if(b.keys.begin(), b.keys.end(),
                                          [&](const auto& k) { return same(k.key, key); });
        if (action == b.keys.end()) fail(b.unknown, key);
        action->act(in, into, messages);
    }
}

void read_triple(source& in, format::triple_value& value) {
    for (auto& v : value) v = read_number(in);
}

// ---- setup sections -------------------------------------------------------------------------

constexpr block<mission, 2> setup_block{
    ":esetup",
    ":setup command %s not recognized.\n",
    true,
    {{{"number_of_coordinate_sets",
       [](source& in, mission& m, std::ostream&) {
           m.coords_sets = read_number(in);
           if (m.coords_sets != 1 && m.coords_sets != 2)
               throw assembly_error("Incorrect number of coord sets.  Valid values are 1 or 2.\n");
       }},
      {"minutes", [](source& in, mission& m, std::ostream&) { m.minutes = read_number(in); }}}},
};

template <format::triple which>
void read_setting(source& in, mission& m, std::ostream&) {
    read_triple(in, m.settings[static_cast<std::size_t>(which)]);
}

constexpr auto triple_key(format::triple which) {
    return format::triple_names[static_cast<std::size_t>(which)];
}

constexpr block<mission, 7> briefing_setup_block{
    ":ebriefing_setup",
    ":brf_setup command %s not recognized.\n",
    true,
    {{{triple_key(format::triple::map_top), read_setting<format::triple::map_top>},
      {triple_key(format::triple::map_bot), read_setting<format::triple::map_bot>},
      {triple_key(format::triple::map_set), read_setting<format::triple::map_set>},
      {triple_key(format::triple::full_top), read_setting<format::triple::full_top>},
      {triple_key(format::triple::full_bot), read_setting<format::triple::full_bot>},
      {"map_style",
       [](source& in, mission& m, std::ostream& messages) {
           const std::string style = read_keyword(in);
           const auto code = format::code_of(format::map_styles, style);
           if (!code)
               messages << with_text("Map style %s not recognized, defaulting to space.\n", style);
           m.map_style = code.value_or(0);
       }},
      {"clock_period",
       [](source& in, mission& m, std::ostream&) { m.clock_period = read_number(in); }}}},
};

// ---- objects --------------------------------------------------------------------------------

constexpr block<format::object, 9> object_block{
    ":eobject",
    ":object command %s not recognized.",  // the one message without a newline
    true,
    {{{"id", [](source& in, format::object&, std::ostream&) { read_number(in); }},
      {"name", [](source& in, format::object& o, std::ostream&) { assign_field(o.name, read_value(in)); }},
      {"cargo",
       [](source& in, format::object& o, std::ostream&) { assign_field(o.cargo, read_value(in)); }},
      {"type",
       [](source& in, format::object& o, std::ostream& messages) {
           const std::string type = read_value(in);
           const auto code = format::code_of(format::object_types, type);
           if (code)
               o.type = *code;
           else
               messages << with_text("Object type %s not recognized.\n", type);
       }},
      {"coords0", [](source& in, format::object& o, std::ostream&) { read_triple(in, o.coords0); }},
      {"coords1", [](source& in, format::object& o, std::ostream&) { read_triple(in, o.coords1); }},
      {"reaction",
       [](source& in, format::object& o, std::ostream& messages) {
           const std::string reaction = read_keyword(in);
           const auto code = format::code_of(format::reactions, reaction);
           if (code)
               o.reaction = *code;
           else
               messages << with_text("Reaction type %s not recognized.\n", reaction);
       }},
      {"appearing",
       [](source& in, format::object& o, std::ostream&) { o.appearing = read_number(in); }},
      {"formation",
       [](source& in, format::object& o, std::ostream&) { o.formation = read_number(in); }}}},
};

constexpr block<mission, 1> object_data_block{
    ":eobject_data",
    ":object_data command %s not recognized.\n",
    true,
    {{{":object",
       [](source& in, mission& m, std::ostream& messages) {
           format::count_one(m.counts.objects);
           read_block(in, m.objects.emplace_back(), messages, object_block);
       }}}},
};

// ---- pages ----------------------------------------------------------------------------------

void read_commands(source& in, format::page& page, std::ostream&) {
    while (!in.at_end) {
        const std::string keyword = read_keyword(in);
        if (is_blank(keyword)) continue;
        if (same(keyword, ":ecommands")) return;
        const auto* entry = std::find_if(format::commands.begin(), format::commands.end(),
                                         [&](const auto& c) { return same(c.keyword, keyword); });
        if (entry == format::commands.end()) fail(":command command: %s not recognized.\n", keyword);
        auto& command = page.commands.emplace_back();
        command.op = entry->op;
        command.time = read_number(in);
        for (int k = 0; k < entry->arguments; ++k) command.arguments[k] = read_number(in);
    }
}

constexpr block<format::page, 2> page_block{
    ":epage",
    ":page command %s not recognized.\n",
    true,
    {{{"view_coord_set",
       [](source& in, format::page& p, std::ostream&) { p.view_coord_set = read_number(in); }},
      {":commands", read_commands}}},
};

constexpr block<mission, 1> page_data_block{
    ":epage_data",
    ":page_data command %s not recognized.\n",
    true,
    {{{":page",
       [](source& in, mission& m, std::ostream& messages) {
           format::count_one(m.counts.pages);
           read_block(in, m.pages.emplace_back(), messages, page_block);
       }}}},
};

// ---- tags and texts -------------------------------------------------------------------------

constexpr block<mission, 1> tag_data_block{
    ":etag_data",
    ":tag_data command %s not recognized.\n",
    false,
    {{{"tag",
       [](source& in, mission& m, std::ostream&) {
           format::count_one(m.counts.tags);
           auto line = read_line(in, format::tag_line_read).value_or("");
           if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
           m.tags.emplace_back(line);
       }}}},
};

struct text_section {
    mission& target;
    bool highlighted = false;  // carries from one text to the next
};

// The raw lines of a paragraph, newlines included, up to a blank line or the end of input.
std::string gather_paragraph(source& in, std::ostream& messages) {
    std::string raw;
    while (const auto line = read_line(in, format::text_line_read)) {
        if (is_blank(*line)) break;
        if (raw.size() + line->size() >= format::text_capacity) {
            messages << ":text_data string overflow.  Extraneous characters ignored.\n";
            while (const auto dropped = read_line(in, format::text_line_read))
                if (is_blank(*dropped)) break;
            break;
        }
        raw += *line;
    }
    return raw;
}

constexpr block<text_section, 1> text_data_block{
    ":etext_data",
    ":text_data command %s not recognized.\n",
    true,
    {{{"text",
       [](source& in, text_section& section, std::ostream& messages) {
           format::count_one(section.target.counts.texts);
           section.target.texts.push_back(
               format::caret_pass(gather_paragraph(in, messages), section.highlighted));
       }}}},
};

}  // namespace

void read_setup(source& in, mission& m, std::ostream& messages) {
    m.counts = {};
    m.coords_sets = 1;
    read_block(in, m, messages, setup_block);
}

void read_briefing_setup(source& in, mission& m, std::ostream& messages) {
    read_block(in, m, messages, briefing_setup_block);
}

void read_objects(source& in, mission& m, std::ostream& messages) {
    m.objects.clear();
    read_block(in, m, messages, object_data_block);
}

void read_pages(source& in, mission& m, std::ostream& messages) {
    m.pages.clear();
    read_block(in, m, messages, page_data_block);
}

void read_tags(source& in, mission& m, std::ostream& messages) {
    m.tags.clear();
    read_block(in, m, messages, tag_data_block);
}

void read_texts(source& in, mission& m, std::ostream& messages) {
    m.texts.clear();
    text_section section{m};
    read_block(in, section, messages, text_data_block);
}

}  // namespace assembler

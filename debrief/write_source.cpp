#include "debrief/write_source.h"

#include <stdexcept>

#include "debrief/text_layout.h"

namespace debrief {
namespace {

using format::command;
using format::mission;
using format::object;
using format::page;
using format::text;
using format::word;

// A tag of the longest length leaves its line's newline for the next read.
constexpr std::size_t longest_tag = format::tag_limit;

struct writer {
    std::string out;

    writer& operator<<(std::string_view s) {
        out += s;
        return *this;
    }
    writer& operator<<(std::int64_t n) {
        out += std::to_string(n);
        return *this;
    }
    void numbers(std::string_view key, std::initializer_list<word> values) {
        out += key;
        char separator = '=';
        for (const word v : values) {
            out += separator;
            out += std::to_string(v);
            separator = ' ';
        }
        out += '\n';
    }
};

void write_setup(writer& w, const mission& m) {
    w << ":setup\n";
    w.numbers("  number_of_coordinate_sets", {m.coords_sets});
    w.numbers("  minutes", {m.minutes});
    w << ":esetup\n\n:briefing_setup\n";
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        w.numbers("  " + std::string(format::triple_names[t]), {m.settings[t][0], m.settings[t][1], m.settings[t][2]});
    w << "  map_style=" << format::map_styles[static_cast<std::size_t>(m.map_style)].keyword << "\n";
    w.numbers("  clock_period", {m.clock_period});
    w << ":ebriefing_setup\n\n";
}

void write_objects(writer& w, const mission& m) {
    w << ":object_data\n";
    for (std::size_t i = 0; i < m.objects.size(); ++i) {
        const object& o = m.objects[i];
        w << "  :object\n    id=" << static_cast<std::int64_t>(i) << "\n";
        w << "    name=" << o.name << "\n    cargo=" << o.cargo << "\n";
        w << "    type=" << format::object_types[static_cast<std::size_t>(o.type)].keyword << "\n";
        w.numbers("    coords0", {o.coords0[0], o.coords0[1], o.coords0[2]});
        if (m.coords_sets == 2) w.numbers("    coords1", {o.coords1[0], o.coords1[1], o.coords1[2]});
        w << "    reaction=" << format::reactions[static_cast<std::size_t>(o.reaction)].keyword << "\n";
        w.numbers("    appearing", {o.appearing});
        w.numbers("    formation", {o.formation});
        w << "  :eobject\n";
    }
    w << ":eobject_data\n\n";
}

void write_pages(writer& w, const mission& m) {
    w << ":page_data\n";
    for (const page& p : m.pages) {
        w << "  :page\n";
        w.numbers("    view_coord_set", {p.view_coord_set});
        w << "    :commands\n";
        for (const command& c : p.commands) {
            const auto* entry = format::command_by_op(c.op);
            w << "      " << entry->keyword << "=" << std::int64_t{c.time};
            for (int a = 0; a < entry->arguments; ++a)
                w << " " << std::int64_t{c.arguments[static_cast<std::size_t>(a)]};
            w << "\n";
        }
        w << "    :ecommands\n  :epage\n";
    }
    w << ":epage_data\n\n";
}

void write_tags(writer& w, const mission& m) {
    w << ":tag_data\n";
    // A tag of the longest length leaves its newline unread, and the tag section takes an empty
    // line for an unknown keyword: the next keyword follows it on the same line.
    for (const std::string& tag : m.tags) w << "tag=" << tag << (tag.size() == longest_tag ? "" : "\n");
    w << ":etag_data\n\n";
}

void write_texts(writer& w, const mission& m) {
    w << ":text_data\n";
    bool state = false;
    for (const text& t : m.texts) {
        w << "text=";
        if (!append_paragraph(t, state, w.out)) throw std::logic_error("a text that no paragraph can carry");
        state = state_after(t, state);
    }
    w << ":etext_data\n\n";
}

}  // namespace

std::string write_source(const mission& m) {
    writer w;
    // Roughly what each record takes as source, so the text grows without copying.
    std::size_t estimate = 512 + 160 * m.objects.size() + 64 * m.tags.size();
    for (const page& p : m.pages) estimate += 64 + 24 * p.commands.size();
    for (const text& t : m.texts) estimate += 16 + t.chars.size() * 5 / 4;
    w.out.reserve(estimate);
    write_setup(w, m);
    write_objects(w, m);
    write_pages(w, m);
    write_tags(w, m);
    write_texts(w, m);
    w << ":efile\n";
    return std::move(w.out);
}

}  // namespace debrief

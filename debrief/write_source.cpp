#include "debrief/write_source.h"

#include <array>
#include <charconv>
#include <mutex>
#include <stdexcept>

#include "debrief/shared_work.h"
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

// Appends to one part of the source.
struct writer {
    std::string& out;

    writer& operator<<(std::string_view s) {
        out += s;
        return *this;
    }
    writer& operator<<(std::int64_t n) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
        return *this;
    }
    void numbers(std::string_view key, std::initializer_list<word> values) {
        out += key;
        char separator = '=';
        for (const word v : values) {
            out += separator;
            *this << std::int64_t{v};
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

void write_object(writer& w, const mission& m, std::size_t i) {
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

void write_page(writer& w, const page& p) {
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

// A tag of the longest length leaves its newline unread, and the tag section takes an empty
// line for an unknown keyword: the next keyword follows it on the same line.
void write_tag(writer& w, const std::string& tag) { w << "tag=" << tag << (tag.size() == longest_tag ? "" : "\n"); }

// The sections after the setup, in order, each with the lines that open and close it.
enum class section : std::uint8_t { objects, pages, tags, texts };
struct section_lines {
    std::string_view opening, closing;
};
constexpr auto lines_of = std::to_array<section_lines>({{":object_data\n", ":eobject_data\n\n"},
                                                        {":page_data\n", ":epage_data\n\n"},
                                                        {":tag_data\n", ":etag_data\n\n"},
                                                        {":text_data\n", ":etext_data\n\n:efile\n"}});

// Records [begin, end) of a section, its opening line when it begins there and its closing ones
// when it ends there; a piece of texts starts in the highlight state `state`.
struct piece {
    section of;
    std::size_t begin, end;
    bool state = false;
};
// The pieces of a part follow one another; the setup goes before the first part.
using part = std::vector<piece>;

// A part holds about `part_bytes` bytes of source: the records (by a rough size each) are cut
// where they reach it, small sections go together, and every section has a piece, if only an
// empty one.
std::vector<part> parts_of(const mission& m, const std::vector<text_view>& texts, std::size_t part_bytes) {
    std::vector<part> parts(1);
    std::size_t bytes = 0;
    const auto cut = [&](section of, std::size_t count, auto&& size_of) {
        std::size_t begin = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += size_of(i);
            if (bytes >= part_bytes) {
                parts.back().push_back({of, begin, i + 1});
                parts.emplace_back();
                begin = i + 1;
                bytes = 0;
            }
        }
        if (begin < count || count == 0) parts.back().push_back({of, begin, count});
    };
    cut(section::objects, m.objects.size(), [](std::size_t) { return 200; });
    cut(section::pages, m.pages.size(), [&](std::size_t k) { return 60 + 25 * m.pages[k].commands.size(); });
    cut(section::tags, m.tags.size(), [&](std::size_t k) { return 5 + m.tags[k].size(); });
    cut(section::texts, texts.size(), [&](std::size_t j) { return 8 + texts[j].chars.size(); });
    if (parts.back().empty()) parts.pop_back();
    bool state = false;
    std::size_t j = 0;
    for (part& p : parts)
        for (piece& c : p) {
            if (c.of != section::texts) continue;
            for (; j < c.begin; ++j) state = state_after(texts[j], state);
            c.state = state;
        }
    return parts;
}

void write_piece(writer& w, const mission& m, const std::vector<text_view>& texts,
                 const std::vector<paragraph_layout>* layouts, const piece& p) {
    const auto& lines = lines_of[static_cast<std::size_t>(p.of)];
    if (p.begin == 0) w << lines.opening;
    bool state = p.state;
    for (std::size_t i = p.begin; i < p.end; ++i) {
        switch (p.of) {
            case section::objects: write_object(w, m, i); break;
            case section::pages: write_page(w, m.pages[i]); break;
            case section::tags: write_tag(w, m.tags[i]); break;
            case section::texts: {
                const text_view t = texts[i];
                w << "text=";
                if (layouts)
                    append_paragraph(t, state, (*layouts)[i], w.out);
                else if (!append_paragraph(t, state, w.out))
                    throw std::logic_error("a text that no paragraph can carry");
                state = state_after(t, state);
                break;
            }
        }
    }
    const std::size_t count = std::array{m.objects.size(), m.pages.size(), m.tags.size(),
                                         texts.size()}[static_cast<std::size_t>(p.of)];
    if (p.end == count) w << lines.closing;
}

// Parts are written on the sharing's threads, a few ahead of the one the sink takes, each into a
// buffer that a part taken before left: the buffers are made once and their memory stays put.
void write_all(const mission& m, const std::vector<text_view>& texts, const std::vector<paragraph_layout>* layouts,
               const text_sink& out, const work_sharing& sharing) {
    const auto parts = parts_of(m, texts, sharing.part_bytes);
    std::mutex spare_guard;
    std::vector<std::string> spare;
    // Room for every buffer there can be (those waiting, those being made, the one taken), so
    // that a take never runs out of memory once the sink has taken its text.
    const std::size_t ahead = std::size_t{sharing.threads} + 2;
    spare.reserve(ahead + sharing.threads + 1);
    make_in_order(
        parts.size(), sharing.threads, ahead,
        [&](std::size_t k) {
            std::string buffer;
            {
                const std::lock_guard lock(spare_guard);
                if (!spare.empty()) {
                    buffer = std::move(spare.back());
                    spare.pop_back();
                }
            }
            buffer.clear();
            buffer.reserve(sharing.part_bytes + sharing.part_bytes / 8 + 4096);  // a part's size is guessed
            writer w{buffer};
            if (k == 0) write_setup(w, m);
            for (const piece& p : parts[k]) write_piece(w, m, texts, layouts, p);
            return buffer;
        },
        [&](std::string& text) {
            out(text);
            const std::lock_guard lock(spare_guard);
            spare.push_back(std::move(text));
        });
}

}  // namespace

void write_source(const mission& m, const text_sink& out) {
    write_all(m, {m.texts.begin(), m.texts.end()}, nullptr, out, {});
}

void write_source(const mission& m, const std::vector<text_view>& texts, const std::vector<paragraph_layout>& layouts,
                  const text_sink& out, const work_sharing& sharing) {
    if (layouts.size() != texts.size()) throw std::logic_error("a layout for each text");
    write_all(m, texts, &layouts, out, sharing);
}

std::string write_source(const mission& m) {
    std::string text;
    write_source(m, [&](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace debrief

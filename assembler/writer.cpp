#include "assembler/writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace assembler {
namespace {

using format::mission;
using format::offset;
using format::word;

// Writes into a buffer sized beforehand for the whole file. Every write checks the room left,
// so a fault in the size computation is an exception, never a write out of bounds.
struct cursor {
    std::uint8_t* at;
    std::uint8_t* end;

    std::uint8_t* take(std::size_t n) {
        if (static_cast<std::size_t>(end - at) < n) throw std::logic_error("briefing file size");
        std::uint8_t* const here = at;
        at += n;
        return here;
    }
    void put(word w) {  // little-endian, byte by byte
        const auto u = static_cast<std::uint16_t>(w);
        std::uint8_t* p = take(2);
        p[0] = static_cast<std::uint8_t>(u & 0xFF);
        p[1] = static_cast<std::uint8_t>(u >> 8);
    }
    void zeros(offset n) {
        if (n > 0) std::memset(take(static_cast<std::size_t>(n)), 0, static_cast<std::size_t>(n));
    }
    void chars(std::string_view text) {
        if (!text.empty()) std::memcpy(take(text.size()), text.data(), text.size());
    }
};

bool writes_second_set(const mission& m) { return m.coords_sets == 2; }

std::size_t file_size(const mission& m) {
    const std::size_t objects = m.objects.size();
    std::size_t size = format::file_head_size +
                       format::coordinate_size * objects * (writes_second_set(m) ? 2 : 1) +
                       format::object_record_size * objects + format::header_block_size;
    size += format::first_page_head_size;
    if (m.pages.size() > 1) size += format::later_page_head_size * (m.pages.size() - 1);
    for (const auto& page : m.pages)
        for (const auto& command : page.commands)
            size += 2 * static_cast<std::size_t>(format::command_words(format::arguments_of(command.op)));
    size += format::trailer_size + static_cast<std::size_t>(std::max<offset>(format::zero_fill_size(m.counts.objects), 0));
    size += format::tag_section_head + static_cast<std::size_t>(std::max<offset>(format::tag_fill_size(m.counts.tags), 0));
    for (const auto& tag : m.tags) size += 2 + tag.size();
    size += format::text_mark.size() + format::text_closing_size;
    for (const auto& text : m.texts) size += 2 + 2 * text.chars.size();
    return size;
}

void put_field(cursor& out, const std::string& text) {
    const auto kept = std::string_view(text).substr(0, format::name_field_size);
    out.chars(kept);
    out.zeros(format::name_field_size - static_cast<offset>(kept.size()));
}

void put_object(cursor& out, const format::object& o) {
    std::array<word, format::object_record_size / 2> words{};
    words[format::record_type / 2] = o.type;
    words[format::record_reaction / 2] = o.reaction;
    words[format::record_appearing / 2] = o.appearing;
    words[format::record_formation / 2] = o.formation;
    for (const auto& constant : format::object_record_constants)
        words[static_cast<std::size_t>(constant.word_index)] = constant.value;
    for (std::size_t k = 0; k < format::record_name / 2; ++k) out.put(words[k]);
    put_field(out, o.name);
    put_field(out, o.cargo);
    for (std::size_t k = (format::record_cargo + format::name_field_size) / 2; k < words.size(); ++k)
        out.put(words[k]);
}

void put_header(cursor& out, const mission& m) {
    auto words = format::header_template;
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        std::copy(m.settings[t].begin(), m.settings[t].end(),
                  words.begin() + format::triple_offsets[t] / 2);
    words[format::header_page_count / 2] = m.counts.pages;
    words[format::header_clock_period / 2] = m.clock_period;
    for (const word w : words) out.put(w);
}

void put_commands(cursor& out, const format::page& page) {
    for (const auto& command : page.commands) {
        out.put(command.time);
        out.put(command.op);
        for (int k = 0; k < format::arguments_of(command.op); ++k)
            out.put(command.arguments[static_cast<std::size_t>(k)]);
    }
}

void put_pages(cursor& out, const mission& m) {
    static const format::page new_page;
    const format::page& first = m.pages.empty() ? new_page : m.pages.front();
    out.put(format::page_length(first));
    out.put(first.view_coord_set);
    out.put(format::first_page_closing);
    put_commands(out, first);
    for (std::size_t p = 1; p < m.pages.size(); ++p) {
        out.put(format::later_page_opening);
        out.put(format::page_length(m.pages[p]));
        out.put(m.pages[p].view_coord_set);
        out.put(format::later_page_closing);
        put_commands(out, m.pages[p]);
    }
}

}  // namespace

std::vector<std::uint8_t> write_briefing(const mission& m) {
    std::vector<std::uint8_t> file(file_size(m));
    cursor out{file.data(), file.data() + file.size()};

    out.put(format::file_head_word);
    out.put(m.counts.objects);
    out.put(m.coords_sets);
    for (const auto& o : m.objects)
        for (const word w : o.coords0) out.put(w);
    if (writes_second_set(m))
        for (const auto& o : m.objects)
            for (const word w : o.coords1) out.put(w);
    for (const auto& o : m.objects) put_object(out, o);

    put_header(out, m);
    put_pages(out, m);

    for (const word w : std::array<word, format::trailer_words>{m.minutes, 0, 0, m.map_style}) out.put(w);
    out.zeros(format::zero_fill_size(m.counts.objects));

    out.put(format::tag_slots);
    for (const auto& tag : m.tags) {
        out.put(static_cast<word>(tag.size()));
        out.chars(tag);
    }
    out.zeros(format::tag_fill_size(m.counts.tags));

    out.chars({reinterpret_cast<const char*>(format::text_mark.data()), format::text_mark.size()});
    for (const auto& text : m.texts) {
        out.put(static_cast<word>(text.chars.size()));
        out.chars(text.chars);
        // one highlight byte per character, whatever the record holds beyond them
        const auto marks = std::string_view(text.highlight).substr(0, text.chars.size());
        out.chars(marks);
        out.zeros(static_cast<offset>(text.chars.size() - marks.size()));
    }
    out.zeros(format::text_closing_size);
    if (out.at != out.end) throw std::logic_error("briefing file size");
    return file;
}

}  // namespace assembler

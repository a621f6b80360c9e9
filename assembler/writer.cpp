#include "writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace assembler {
namespace {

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
    void word(format::word w) {  // little-endian, byte by byte
        const auto u = static_cast<std::uint16_t>(w);
        std::uint8_t* p = take(2);
        p[0] = static_cast<std::uint8_t>(u & 0xFF);
        p[1] = static_cast<std::uint8_t>(u >> 8);
    }
    void zeros(std::int64_t n) {
        if (n > 0) std::memset(take(static_cast<std::size_t>(n)), 0, static_cast<std::size_t>(n));
    }
    void chars(std::string_view text) {
        if (!text.empty()) std::memcpy(take(text.size()), text.data(), text.size());
    }
};

// Argument words by op, whatever the record holds beyond them.
int arguments_of(word op) {
    const auto* entry = format::command_by_op(op);
    return entry ? entry->arguments : 0;
}

bool writes_second_set(const mission_record& m) { return m.coords_sets == 2; }

std::int64_t zero_fill(const mission_record& m) {
    return std::int64_t{format::zero_fill_per_object} * m.object_count + format::zero_fill_base;
}

std::int64_t tag_fill(const mission_record& m) {
    return 2 * std::int64_t{format::tag_slots} - 2 * m.tag_count;
}

std::size_t file_size(const mission_record& m) {
    const std::size_t objects = m.objects.size();
    std::size_t size = format::file_head_size +
                       format::coordinate_size * objects * (writes_second_set(m) ? 2 : 1) +
                       format::object_record_size * objects + format::header_block_size;
    size += m.pages.empty() ? 6 : 8 * m.pages.size() - 2;
    for (const auto& page : m.pages)
        for (const auto& command : page.commands)
            size += 4 + 2 * static_cast<std::size_t>(arguments_of(command.op));
    size += format::trailer_size + static_cast<std::size_t>(std::max<std::int64_t>(zero_fill(m), 0));
    size += 2 + static_cast<std::size_t>(std::max<std::int64_t>(tag_fill(m), 0));
    for (const auto& tag : m.tags) size += 2 + tag.text.size();
    size += 4 + 2 * format::text_trailer_words;
    for (const auto& text : m.texts) size += 2 + 2 * text.text.size();
    return size;
}

void put_field(cursor& out, const short_text& text) {
    out.chars(text.view());
    out.zeros(format::name_field_size - text.length);
}

void put_object(cursor& out, const object_record& o) {
    std::array<word, format::object_record_size / 2> words{};
    words[format::record_type / 2] = o.type;
    words[format::record_reaction / 2] = o.reaction;
    words[format::record_appearing / 2] = o.appearing;
    words[format::record_formation / 2] = o.formation;
    for (const auto& constant : format::object_record_constants)
        words[static_cast<std::size_t>(constant.word_index)] = constant.value;
    for (std::size_t k = 0; k < format::record_name / 2; ++k) out.word(words[k]);
    put_field(out, o.name);
    put_field(out, o.cargo);
    for (std::size_t k = (format::record_cargo + format::name_field_size) / 2; k < words.size(); ++k)
        out.word(words[k]);
}

void put_header(cursor& out, const mission_record& m) {
    auto words = format::header_template;
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        std::copy(m.settings[t].begin(), m.settings[t].end(),
                  words.begin() + format::triple_offsets[t] / 2);
    words[format::header_page_count / 2] = m.page_count;
    words[format::header_clock_period / 2] = m.clock_period;
    for (const word w : words) out.word(w);
}

void put_commands(cursor& out, const page_record& page) {
    for (const auto& command : page.commands) {
        out.word(command.time);
        out.word(command.op);
        for (int k = 0; k < arguments_of(command.op); ++k)
            out.word(command.arguments[static_cast<std::size_t>(k)]);
    }
}

void put_pages(cursor& out, const mission_record& m) {
    static const page_record new_page;
    const page_record& first = m.pages.empty() ? new_page : m.pages.front();
    out.word(first.length);
    out.word(first.view_coord_set);
    out.word(0);
    put_commands(out, first);
    for (std::size_t p = 1; p < m.pages.size(); ++p) {
        out.word(1);
        out.word(m.pages[p].length);
        out.word(m.pages[p].view_coord_set);
        out.word(1);
        put_commands(out, m.pages[p]);
    }
}

}  // namespace

std::vector<std::uint8_t> write_briefing(const mission_record& m) {
    std::vector<std::uint8_t> file(file_size(m));
    cursor out{file.data(), file.data() + file.size()};

    out.word(format::file_head_word);
    out.word(m.object_count);
    out.word(m.coords_sets);
    for (const auto& o : m.objects)
        for (const word w : o.coords0) out.word(w);
    if (writes_second_set(m))
        for (const auto& o : m.objects)
            for (const word w : o.coords1) out.word(w);
    for (const auto& o : m.objects) put_object(out, o);

    put_header(out, m);
    put_pages(out, m);

    for (const word w : {m.minutes, word{0}, word{0}, m.map_style}) out.word(w);
    out.zeros(zero_fill(m));

    out.word(format::tag_slots);
    for (const auto& tag : m.tags) {
        out.word(static_cast<word>(tag.text.size()));
        out.chars(tag.text);
    }
    out.zeros(tag_fill(m));

    out.word(format::text_section_word);
    out.word(0);
    for (const auto& text : m.texts) {
        out.word(static_cast<word>(text.text.size()));
        out.chars(text.text);
        // one highlight byte per character, whatever the record holds beyond them
        const std::size_t marks = std::min(text.highlight.size(), text.text.size());
        out.chars({reinterpret_cast<const char*>(text.highlight.data()), marks});
        out.zeros(static_cast<std::int64_t>(text.text.size() - marks));
    }
    out.zeros(2 * format::text_trailer_words);
    if (out.at != out.end) throw std::logic_error("briefing file size");
    return file;
}

}  // namespace assembler

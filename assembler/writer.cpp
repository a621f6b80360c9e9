#include "writer.h"

#include <algorithm>

namespace assembler {
namespace {

using bytes = std::vector<std::uint8_t>;

void put_word(bytes& out, word w) {
    const auto u = static_cast<std::uint16_t>(w);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

void put_zeros(bytes& out, std::int64_t count) {
    if (count > 0) out.insert(out.end(), static_cast<std::size_t>(count), 0);
}

void put_chars(bytes& out, std::string_view chars) { out.insert(out.end(), chars.begin(), chars.end()); }

void put_field(bytes& out, const short_text& text) {
    put_chars(out, text.view());
    put_zeros(out, format::name_field_size - text.length);
}

// Argument words by op, whatever the record holds beyond them.
int arguments_of(word op) {
    const auto* entry = format::command_by_op(op);
    return entry ? entry->arguments : 0;
}

bool writes_second_set(const mission_record& m) { return m.coords_sets == 2; }

std::int64_t zero_fill(const mission_record& m) {
    return std::int64_t{format::zero_fill_per_object} * m.object_count + format::zero_fill_base;
}

std::int64_t tag_fill(const mission_record& m) { return 2 * std::int64_t{format::tag_slots} - 2 * m.tag_count; }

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

void put_object(bytes& out, const object_record& o) {
    std::array<word, format::object_record_size / 2> words{};
    words[format::record_type / 2] = o.type;
    words[format::record_reaction / 2] = o.reaction;
    words[format::record_appearing / 2] = o.appearing;
    words[format::record_formation / 2] = o.formation;
    for (const auto& constant : format::object_record_constants)
        words[static_cast<std::size_t>(constant.word_index)] = constant.value;
    for (int k = 0; k < format::record_name / 2; ++k) put_word(out, words[static_cast<std::size_t>(k)]);
    put_field(out, o.name);
    put_field(out, o.cargo);
    for (std::size_t k = (format::record_cargo + format::name_field_size) / 2; k < words.size(); ++k)
        put_word(out, words[k]);
}

void put_header(bytes& out, const mission_record& m) {
    auto words = format::header_template;
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        std::copy(m.settings[t].begin(), m.settings[t].end(),
                  words.begin() + format::triple_offsets[t] / 2);
    words[format::header_page_count / 2] = m.page_count;
    words[format::header_clock_period / 2] = m.clock_period;
    for (const word w : words) put_word(out, w);
}

void put_commands(bytes& out, const page_record& page) {
    for (const auto& command : page.commands) {
        put_word(out, command.time);
        put_word(out, command.op);
        for (int k = 0; k < arguments_of(command.op); ++k)
            put_word(out, command.arguments[static_cast<std::size_t>(k)]);
    }
}

void put_pages(bytes& out, const mission_record& m) {
    static const page_record new_page;
    const page_record& first = m.pages.empty() ? new_page : m.pages.front();
    put_word(out, first.length);
    put_word(out, first.view_coord_set);
    put_word(out, 0);
    put_commands(out, first);
    for (std::size_t p = 1; p < m.pages.size(); ++p) {
        put_word(out, 1);
        put_word(out, m.pages[p].length);
        put_word(out, m.pages[p].view_coord_set);
        put_word(out, 1);
        put_commands(out, m.pages[p]);
    }
}

}  // namespace

std::vector<std::uint8_t> write_briefing(const mission_record& m) {
    bytes out;
    out.reserve(file_size(m));

    put_word(out, format::file_head_word);
    put_word(out, m.object_count);
    put_word(out, m.coords_sets);
    for (const auto& o : m.objects)
        for (const word w : o.coords0) put_word(out, w);
    if (writes_second_set(m))
        for (const auto& o : m.objects)
            for (const word w : o.coords1) put_word(out, w);
    for (const auto& o : m.objects) put_object(out, o);

    put_header(out, m);
    put_pages(out, m);

    for (const word w : {m.minutes, word{0}, word{0}, m.map_style}) put_word(out, w);
    put_zeros(out, zero_fill(m));

    put_word(out, format::tag_slots);
    for (const auto& tag : m.tags) {
        put_word(out, static_cast<word>(tag.text.size()));
        put_chars(out, tag.text);
    }
    put_zeros(out, tag_fill(m));

    put_word(out, format::text_section_word);
    put_word(out, 0);
    for (const auto& text : m.texts) {
        put_word(out, static_cast<word>(text.text.size()));
        put_chars(out, text.text);
        out.insert(out.end(), text.highlight.begin(), text.highlight.end());
    }
    put_zeros(out, 2 * format::text_trailer_words);
    return out;
}

}  // namespace assembler

/*
 * Lays a mission out as bytes. write_briefing creates one cursor and passes it to the put_
 * helpers, which append objects, header and pages in file order; nothing written is revisited, so
 * lengths and counts must be known before the data they describe. The counts come from the
 * mission's counters while the loops run over its lists. The vector overload runs the same pass
 * with a sink that appends to memory.
 */
#include "assembler/writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace assembler {
namespace {

using format::mission;
using format::offset;
using format::word;

// Gathers the bytes in a fixed-size buffer and hands them to the sink whenever it fills.
struct cursor {
    static constexpr std::size_t capacity = 1 << 16;
    explicit cursor(const byte_sink& to) : sink(to) {}

    // Held by reference, so the sink must outlive the cursor.
    const byte_sink& sink;
    std::array<char, capacity> buffer;
    std::size_t used = 0;

    // No destructor calls this, so whoever fills the cursor must flush it at the end or lose the
    // buffered tail.
    void flush() {
        if (used > 0) sink({buffer.data(), used});
        used = 0;
    }
    void put(word w) {  // little-endian
        if (capacity - used < 2) flush();
        // Made unsigned first so that the shift brings in zeros: -2 becomes 0xFFFE and goes out as
        // FE FF.
        const auto u = static_cast<std::uint16_t>(w);
        buffer[used] = static_cast<char>(u & 0xFF);
        buffer[used + 1] = static_cast<char>(u >> 8);
        used += 2;
    }
    void zeros(offset n) {
        // A negative count writes nothing. With 65530 bytes used, 10 zeros go out as 6, a flush,
        // then 4.
        for (auto left = static_cast<std::size_t>(std::max<offset>(n, 0)); left > 0;) {
            if (used == capacity) flush();
            const std::size_t k = std::min(left, capacity - used);
            std::memset(buffer.data() + used, 0, k);
            used += k;
            left -= k;
        }
    }
    void chars(std::string_view text) {
        // The buffer is flushed before a text that does not fit, which keeps the bytes in order:
        // with 65000 used, 600 characters flush those and then start at 0.
        if (text.size() > capacity - used) {
            flush();
            if (text.size() >= capacity) {  // large enough to go out as it is
                sink(text);
                return;
            }
        }
        std::memcpy(buffer.data() + used, text.data(), text.size());
        used += text.size();
    }
};

bool writes_second_set(const mission& m) { return m.coords_sets == 2; }

// Cuts a longer string to the field's size and pads a shorter one with zeros; one that fills the
// field gets no closing zero.
void put_field(cursor& out, const std::string& text) {
    const auto kept = std::string_view(text).substr(0, format::name_field_size);
    out.chars(kept);
    out.zeros(format::name_field_size - static_cast<offset>(kept.size()));
}

void put_object(cursor& out, const format::object& o) {
    // The record_ constants are byte offsets, hence the halving. Words in the name and cargo range
    // are never written from this array, and the record keeps its size only if cargo directly
    // follows name.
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
    // A copy, so the shared template stays unchanged for the next mission.
    auto words = format::header_template;
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        std::copy(m.settings[t].begin(), m.settings[t].end(),
                  words.begin() + format::triple_offsets[t] / 2);
    words[format::header_page_count / 2] = m.counts.pages;
    words[format::header_clock_period / 2] = m.clock_period;
    for (const word w : words) out.put(w);
}

// The page's length has already gone out, computed by format::page_length, so a change to this
// layout must be matched there.
void put_commands(cursor& out, const format::page& page) {
    for (const auto& command : page.commands) {
        out.put(command.time);
        out.put(command.op);
        const int arguments = format::arguments_of(command.op);
        for (int k = 0; k < arguments; ++k) out.put(command.arguments[static_cast<std::size_t>(k)]);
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

void write_briefing(const mission& m, const byte_sink& sink, const texts_in_source* kept) {
    cursor out(sink);

    out.put(format::file_head_word);
    out.put(m.counts.objects);
    out.put(m.coords_sets);
    for (const auto& o : m.objects)
        for (const word w : o.coords0) out.put(w);
    // Any value but 2 leaves coords1 out, though coords_sets itself is written as it stands.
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
    format::text scratch;
    for (std::size_t k = 0; k < format::text_count(m); ++k) {
        // May refer to scratch, which the next round overwrites, so the text must be written out
        // before then.
        const format::text& text = text_of(m, kept, k, scratch);
        out.put(static_cast<word>(text.chars.size()));
        out.chars(text.chars);
        // one highlight byte per character, whatever the record holds beyond them
        const auto marks = std::string_view(text.highlight).substr(0, text.chars.size());
        out.chars(marks);
        // Pads with byte 0, not the character '0': 5 characters with marks "011" get 2 zero bytes.
        out.zeros(static_cast<offset>(text.chars.size() - marks.size()));
    }
    out.zeros(format::text_closing_size);
    out.flush();
}

std::vector<std::uint8_t> write_briefing(const mission& m, const texts_in_source* kept) {
    std::vector<std::uint8_t> file;
    write_briefing(m, [&](std::string_view bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); }, kept);
    return file;
}

}  // namespace assembler

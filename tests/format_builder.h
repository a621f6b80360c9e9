// Builds briefing file bytes in memory for tests, laid out as the assembler writes them, with
// hooks for the malformed files the readers must survive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/briefing_format.h"

namespace test_brf {

using format::word;

// Only the record fields are written with the object; build() gathers the coordinates of all
// objects into a block ahead of the records.
struct object {
    word type = 1;
    word reaction = 0;
    word appearing = 1;
    std::string name;  // at most 16 bytes are kept
    std::string cargo;
    word formation = 0;
    std::array<word, 6> coords{};  // X, Y, Z of set 0, then of set 1
};

struct page {
    word view_coord_set = 0;
    std::vector<word> commands;  // the whole stream: time, op, arguments, ...
};

struct text {
    std::string chars;
    std::string highlight;  // one digit per character ('1' lit); missing digits are 0
};

struct briefing {
    word coordinate_sets = 1;
    std::vector<object> objects;
    std::array<std::array<word, 3>, 5> triples{};  // map_top, map_bot, map_set, full_top, full_bot
    // Setting this lets the header word disagree with the pages actually written, e.g. 259 over
    // three pages, or 0 over one empty page.
    std::optional<word> page_count;                // when unset, the number of pages
    word clock_period = 0;
    std::vector<page> pages;
    word minutes = 0;
    word map_style = 0;
    std::vector<std::string> tags;
    std::vector<text> texts;
};

class bytes_out {
public:
    // Low byte first: 0x1234 goes out as 34 12.
    void put(word w) {
        out.push_back(static_cast<std::uint8_t>(w & 0xff));
        out.push_back(static_cast<std::uint8_t>((w >> 8) & 0xff));
    }
    void put_bytes(const std::string& b) { out.insert(out.end(), b.begin(), b.end()); }
    // A negative count writes nothing, which the tag fill in build() relies on.
    void zeros(int n) { out.insert(out.end(), static_cast<std::size_t>(n > 0 ? n : 0), 0); }
    std::vector<std::uint8_t> out;
};

// Cuts or zero-pads to the fixed field width, so a name that fills the field has no zero byte
// after it.
inline std::string field(const std::string& text) {
    std::string f = text.substr(0, format::name_field_size);
    f.resize(format::name_field_size, '\0');
    return f;
}

inline std::vector<std::uint8_t> build(const briefing& b) {
    bytes_out o;
    const auto n = static_cast<word>(b.objects.size());
    o.put(2);
    o.put(n);
    o.put(b.coordinate_sets);
    // Set by set, then object by object. Any count other than 2 is still written to the file as
    // given, but only set 0 follows it. With three objects and two sets, Z of object 1 in set 1
    // lies at 6 + 18 + 6 + 4 = 34.
    for (int set = 0; set < (b.coordinate_sets == 2 ? 2 : 1); ++set)
        for (const auto& obj : b.objects)
            for (int c = 0; c < 3; ++c) o.put(obj.coords[static_cast<std::size_t>(set * 3 + c)]);
    for (const auto& obj : b.objects) {
        o.put(obj.type);
        o.put(obj.reaction);
        o.put(obj.appearing);
        o.put(0);
        o.put_bytes(field(obj.name));
        o.put_bytes(field(obj.cargo));
        o.zeros(16);
        o.put(obj.formation);
        o.put(0);
        o.put(64);
        o.put(0);
    }
    auto header = format::header_template;
    // The triple offsets count bytes while the header is an array of words, hence the halving.
    for (std::size_t k = 0; k < 5; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            header[static_cast<std::size_t>(format::triple_offsets[k] / 2) + c] = b.triples[k][c];
    header[format::header_page_count / 2] = b.page_count.value_or(static_cast<word>(b.pages.size()));
    header[format::header_clock_period / 2] = b.clock_period;
    for (word w : header) o.put(w);
    for (std::size_t p = 0; p < b.pages.size(); ++p) {
        const auto& pg = b.pages[p];
        // Pages after the first take four words ahead of their commands, this one included, so a
        // page of 4 command words adds 8 + 8 = 16 bytes.
        if (p > 0) o.put(1);
        o.put(static_cast<word>(pg.commands.size()));
        o.put(pg.view_coord_set);
        o.put(p > 0 ? 1 : 0);
        for (word w : pg.commands) o.put(w);
    }
    o.put(b.minutes);
    o.put(0);
    o.put(0);
    o.put(b.map_style);
    o.zeros(format::zero_fill_per_object * n + format::zero_fill_base);
    o.put(format::tag_slots);
    for (const auto& tag : b.tags) {
        o.put(static_cast<word>(tag.size()));
        o.put_bytes(tag);
    }
    // Each unused slot is a zero length word: 2 tags leave 64 - 4 = 60 bytes. The signed cast lets
    // 40 tags give -16, hence no fill, instead of wrapping to a huge count.
    o.zeros(64 - 2 * static_cast<int>(b.tags.size()));
    o.put(format::text_section_word);
    o.put(0);
    for (const auto& t : b.texts) {
        o.put(static_cast<word>(t.chars.size()));
        o.put_bytes(t.chars);
        // Highlights are stored as values, not digits, one per character; surplus digits are
        // dropped.
        for (std::size_t j = 0; j < t.chars.size(); ++j)
            o.out.push_back(j < t.highlight.size() ? static_cast<std::uint8_t>(t.highlight[j] - '0') : 0);
    }
    o.zeros(2 * format::text_trailer_words);
    return o.out;
}

}  // namespace test_brf

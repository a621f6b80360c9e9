/*
 * Locates the blocks of a briefing image and reads values out of them. Nothing is cached: each
 * accessor works its offset out again from the image's bytes. The object records and the header
 * block follow by arithmetic from the two counts in the file head, while the trailer, tags and
 * texts are reached by walking the page blocks first, so a different count or length word shifts
 * everything behind it.
 */
#include "format/briefing_image.h"

#include <algorithm>

namespace format {
namespace {

std::string field_text(const briefing_image& image, offset at, std::string_view empty) {
    std::string text = image.reader().run(at, name_field_size);
    // With no zero byte find gives npos, and min then keeps the full length, so a name that fills
    // its field stays whole.
    text.resize(std::min(text.find('\0'), text.size()));
    return text.empty() ? std::string(empty) : text;
}

// A length word below zero is taken as no characters, so every walk moves forward.
int entry_length(word w) { return w > 0 ? w : 0; }

}  // namespace

std::uint8_t byte_at(const briefing_image& image, offset at) { return image.reader().byte(at); }
word word_at(const briefing_image& image, offset at) { return image.reader().word_at(at); }

word object_count(const briefing_image& image) { return word_at(image, head_object_count); }
word coordinate_sets(const briefing_image& image) { return word_at(image, head_coordinate_sets); }

offset object_block_offset(const briefing_image& image) {
    return object_records_at(object_count(image), coordinate_sets(image));
}

// The index is not checked against the object count: i equal to N gives the header block's offset.
offset object_offset(const briefing_image& image, int i) {
    return object_record_at(object_count(image), coordinate_sets(image), i);
}

word coordinate(const briefing_image& image, int i, int c) {
    // For example, c = 4 is Y of set 1; with N = 3 and i = 1 it is read at 6 + 6 * (3 * 1 + 1) + 2
    // = 32.
    return word_at(image, coordinate_at(object_count(image), c / 3, i, c % 3));
}

std::uint8_t type_code(const briefing_image& image, int i) {
    return byte_at(image, object_offset(image, i) + record_type);
}
std::uint8_t reaction_code(const briefing_image& image, int i) {
    return byte_at(image, object_offset(image, i) + record_reaction);
}
std::uint8_t appearing(const briefing_image& image, int i) {
    return byte_at(image, object_offset(image, i) + record_appearing);
}
std::uint8_t formation(const briefing_image& image, int i) {
    return byte_at(image, object_offset(image, i) + record_formation);
}

std::string name_text(const briefing_image& image, int i) {
    return field_text(image, object_offset(image, i) + record_name, "(No Name)");
}
std::string cargo_text(const briefing_image& image, int i) {
    return field_text(image, object_offset(image, i) + record_cargo, "(No Cargo)");
}

offset header_offset(const briefing_image& image) {
    return header_block_at(object_count(image), coordinate_sets(image));
}

std::array<word, 3> header_triple(const briefing_image& image, triple which) {
    const offset at = header_offset(image) + triple_offsets[static_cast<int>(which)];
    return {word_at(image, at), word_at(image, at + 2), word_at(image, at + 4)};
}

word page_count(const briefing_image& image) {
    return word_at(image, header_offset(image) + header_page_count);
}
word clock_period(const briefing_image& image) {
    return word_at(image, header_offset(image) + header_clock_period);
}
offset first_page_offset(const briefing_image& image) { return first_page_at(header_offset(image)); }

offset pages_end(const briefing_image& image) {
    offset p = first_page_offset(image);
    // The walk takes the low byte of the count; a file always holds a first page block, even
    // one that declares no page, so that block is stepped over too.
    const int pages = std::max<int>(static_cast<std::uint8_t>(page_count(image)), 1);
    // p stands on a page's L word at each step: L = 4 at offset 100 leads to 100 + 6 + 8 + 2 =
    // 116.
    for (int k = 0; k < pages; ++k) p = next_page_length(p, word_at(image, p));
    return p;
}

word map_style(const briefing_image& image) {
    return word_at(image, pages_end(image) - walk_into_trailer + trailer_map_style);
}

offset tags_offset(const briefing_image& image) {
    return tags_after_walk(pages_end(image), object_count(image));
}

std::vector<entry_ref> tags(const briefing_image& image) {
    std::vector<entry_ref> list;
    offset p = tags_offset(image);
    for (int k = 0; k < tag_slots; ++k) {
        const word t = word_at(image, p);
        if (t == 0) break;
        // A negative length word is listed as an entry of length 0 and does not end the list, as a
        // zero word does.
        list.push_back({p + 2, entry_length(t)});
        p += 2 + entry_length(t);
    }
    return list;
}

offset texts_offset(const briefing_image& image) {
    // Walk the 32 slots; a file the assembler wrote has the text mark right behind them.
    offset p = tags_offset(image);
    // Empty slots are stepped over here, 2 bytes each, where tags() stops at the first: one tag of
    // 5 characters and 31 empty slots take 7 + 62 = 69 bytes.
    for (int k = 0; k < tag_slots; ++k) p += 2 + entry_length(word_at(image, p));
    const offset found = image.reader().find(p, text_mark);
    return found < 0 ? -1 : found + static_cast<offset>(text_mark.size());
}

std::vector<entry_ref> texts(const briefing_image& image) {
    std::vector<entry_ref> list;
    const offset first = texts_offset(image);
    if (first < 0) return list;
    const offset size = image.reader().size();
    for (offset p = first; p < size;) {
        const word k = word_at(image, p);
        if (k == 0) break;
        // The length is not cut to the image, so an entry may reach past its end.
        list.push_back({p + 2, entry_length(k)});
        // Characters and highlight bytes are both skipped: K = 10 moves p by 22.
        p += 2 + 2 * offset{entry_length(k)};
    }
    return list;
}

}  // namespace format

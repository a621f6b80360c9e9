#include "briefing_image.h"

#include <algorithm>

namespace format {
namespace {

constexpr std::array<std::uint8_t, 4> text_mark{32, 0, 0, 0};  // the text section's words 32, 0

std::string field_text(const briefing_image& image, offset at, std::string_view empty) {
    std::string text;
    for (int k = 0; k < name_field_size; ++k) {
        const auto b = byte_at(image, at + k);
        if (b == 0) break;
        text.push_back(static_cast<char>(b));
    }
    return text.empty() ? std::string(empty) : text;
}

// A length word below zero is taken as no characters, so every walk moves forward.
int entry_length(word w) { return w > 0 ? w : 0; }

bool mark_at(const briefing_image& image, offset at) {
    for (std::size_t k = 0; k < text_mark.size(); ++k)
        if (at < 0 || byte_at(image, at + static_cast<offset>(k)) != text_mark[k]) return false;
    return at + static_cast<offset>(text_mark.size()) <= static_cast<offset>(image.bytes.size());
}

}  // namespace

std::uint8_t byte_at(const briefing_image& image, offset at) {
    if (at < 0 || at >= static_cast<offset>(image.bytes.size())) return 0;
    return image.bytes[static_cast<std::size_t>(at)];
}

word word_at(const briefing_image& image, offset at) {
    return static_cast<word>(byte_at(image, at) | (byte_at(image, at + 1) << 8));
}

std::string bytes_at(const briefing_image& image, offset at, int length) {
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(length, 0)));
    for (int k = 0; k < length; ++k) text.push_back(static_cast<char>(byte_at(image, at + k)));
    return text;
}

word object_count(const briefing_image& image) { return word_at(image, 2); }
word coordinate_sets(const briefing_image& image) { return word_at(image, 4); }

offset object_block_offset(const briefing_image& image) {
    return file_head_size +
           offset{coordinate_size} * object_count(image) * coordinate_sets(image);
}

offset object_offset(const briefing_image& image, int i) {
    return object_block_offset(image) + offset{object_record_size} * i;
}

word coordinate(const briefing_image& image, int i, int c) {
    const offset n = object_count(image);
    if (c < 3) return word_at(image, file_head_size + offset{coordinate_size} * i + 2 * c);
    return word_at(image, file_head_size + coordinate_size * n + offset{coordinate_size} * i +
                              2 * (c - 3));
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
    return object_block_offset(image) + offset{object_record_size} * object_count(image);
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
offset first_page_offset(const briefing_image& image) {
    return header_offset(image) + header_block_size;
}

offset pages_end(const briefing_image& image) {
    offset p = first_page_offset(image);
    // The walk takes the low byte of the count; a file always holds a first page block, even
    // one that declares no page, so that block is stepped over too.
    const int pages = std::max<int>(static_cast<std::uint8_t>(page_count(image)), 1);
    for (int k = 0; k < pages; ++k) p += 2 * offset{word_at(image, p)} + 8;
    return p;
}

word map_style(const briefing_image& image) { return word_at(image, pages_end(image) + 4); }

offset tags_offset(const briefing_image& image) {
    return pages_end(image) + offset{zero_fill_per_object} * object_count(image) + 200;
}

std::vector<entry_ref> tags(const briefing_image& image) {
    std::vector<entry_ref> list;
    offset p = tags_offset(image);
    for (int k = 0; k < tag_slots; ++k) {
        const word t = word_at(image, p);
        if (t == 0) break;
        list.push_back({p + 2, entry_length(t)});
        p += 2 + entry_length(t);
    }
    return list;
}

offset texts_offset(const briefing_image& image) {
    // Walk the 32 slots; a file the assembler wrote has the text mark right behind them.
    offset p = tags_offset(image);
    for (int k = 0; k < tag_slots; ++k) p += 2 + entry_length(word_at(image, p));
    const offset size = static_cast<offset>(image.bytes.size());
    for (p = std::max<offset>(p, 0); p + 4 <= size; ++p)
        if (mark_at(image, p)) return p + 4;
    return -1;
}

std::vector<entry_ref> texts(const briefing_image& image) {
    std::vector<entry_ref> list;
    const offset first = texts_offset(image);
    if (first < 0) return list;
    const offset size = static_cast<offset>(image.bytes.size());
    for (offset p = first; p < size;) {
        const word k = word_at(image, p);
        if (k == 0) break;
        list.push_back({p + 2, entry_length(k)});
        p += 2 + 2 * offset{entry_length(k)};
    }
    return list;
}

}  // namespace format

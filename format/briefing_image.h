// A briefing file held in memory, and the location rules that find its blocks. The image is
// never validated: every accessor works on any bytes, and every read stays inside the image
// (a byte or word outside it reads as 0).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "format/briefing_format.h"
#include "format/byte_reader.h"

namespace format {

// Holds its bytes, or views bytes that another object keeps alive (a mapped file), so that a
// large file is never copied.
struct briefing_image {
    briefing_image() = default;
    briefing_image(std::vector<std::uint8_t> own) : bytes(std::move(own)) {}  // any bytes are an image
    briefing_image(std::span<const std::uint8_t> viewed, std::shared_ptr<const void> keeper)
        : viewed_(viewed), keeper_(std::move(keeper)) {}

    std::vector<std::uint8_t> bytes;  // the image's own bytes; unused while it views others

    byte_reader reader() const { return {keeper_ ? viewed_ : std::span<const std::uint8_t>(bytes)}; }

private:
    std::span<const std::uint8_t> viewed_;
    std::shared_ptr<const void> keeper_;
};

std::uint8_t byte_at(const briefing_image& image, offset at);
word word_at(const briefing_image& image, offset at);

word object_count(const briefing_image& image);     // N, word 2
word coordinate_sets(const briefing_image& image);  // S, word 4

offset object_block_offset(const briefing_image& image);
offset object_offset(const briefing_image& image, int i);
// c from 0 to 5: X, Y, Z of set 0, then X, Y, Z of set 1.
word coordinate(const briefing_image& image, int i, int c);
std::uint8_t type_code(const briefing_image& image, int i);
std::uint8_t reaction_code(const briefing_image& image, int i);
std::uint8_t appearing(const briefing_image& image, int i);
std::uint8_t formation(const briefing_image& image, int i);
// The field's characters up to its first zero byte, never past its 16 bytes; the stand-in
// text when the field is empty.
std::string name_text(const briefing_image& image, int i);
std::string cargo_text(const briefing_image& image, int i);

offset header_offset(const briefing_image& image);
std::array<word, 3> header_triple(const briefing_image& image, triple which);
word page_count(const briefing_image& image);
word clock_period(const briefing_image& image);
offset first_page_offset(const briefing_image& image);
// The page walk: the offset 2 bytes past the last page's commands (the trailer's second word).
// At least the first page is walked: the writer always writes it.
offset pages_end(const briefing_image& image);
word map_style(const briefing_image& image);

// A tag or text in the image: where its characters start and how many there are. A text's
// highlight bytes follow its characters.
struct entry_ref {
    offset chars;
    int length;
};

offset tags_offset(const briefing_image& image);
// At most the 32 slots of the tag section, up to the first empty one.
std::vector<entry_ref> tags(const briefing_image& image);
// The first text's length word, or -1 when the text section's mark is not in the image.
offset texts_offset(const briefing_image& image);
std::vector<entry_ref> texts(const briefing_image& image);

}  // namespace format

// The image accessors on small hand-built files, well-formed and malformed.
#include <gtest/gtest.h>

#include <functional>

#include "format/briefing_image.h"
#include "tests/format_builder.h"

namespace {

using format::briefing_image;
using test_brf::briefing;

briefing_image image_of(const briefing& b) { return {test_brf::build(b)}; }

std::vector<std::string> tag_texts(const briefing_image& image) {
    std::vector<std::string> out;
    for (const auto& t : format::tags(image)) out.push_back(image.reader().run(t.chars, t.length));
    return out;
}
std::vector<std::string> text_texts(const briefing_image& image) {
    std::vector<std::string> out;
    for (const auto& t : format::texts(image)) out.push_back(image.reader().run(t.chars, t.length));
    return out;
}

briefing three_objects_two_sets() {
    briefing b;
    b.coordinate_sets = 2;
    for (int i = 0; i < 3; ++i) {
        test_brf::object o;
        for (int c = 0; c < 6; ++c) o.coords[static_cast<std::size_t>(c)] = static_cast<format::word>(100 * i + c);
        b.objects.push_back(o);
    }
    b.pages.push_back({0, {0, 41}});
    return b;
}

TEST(format_image, location_rules_follow_the_counts) {
    const auto image = image_of(three_objects_two_sets());
    EXPECT_EQ(format::object_offset(image, 0), 42);
    EXPECT_EQ(format::coordinate(image, 1, 5), 105);  // set 1, Z, stored at 6 + 18 + 6 + 4
    EXPECT_EQ(format::word_at(image, 34), 105);
    EXPECT_EQ(format::coordinate(image, 2, 0), 200);
    EXPECT_EQ(format::header_offset(image), 42 + 3 * 64);

    briefing one_set = three_objects_two_sets();
    one_set.coordinate_sets = 1;
    const auto image1 = image_of(one_set);
    EXPECT_EQ(format::object_offset(image1, 0), 6 + 18);  // records follow set 0 directly
    EXPECT_EQ(format::coordinate(image1, 2, 2), 202);
}

TEST(format_image, page_walk_lands_on_the_trailer) {
    briefing b;
    b.map_style = 1;
    b.pages.push_back({1, {0, 11, 1, 0, 15, 100, 200, 10, 41}});  // length 9
    auto image = image_of(b);
    EXPECT_EQ(format::pages_end(image), format::first_page_offset(image) + 26);
    EXPECT_EQ(format::map_style(image), 1);

    b.pages.push_back({0, {5, 10, 6, 41}});
    b.pages.push_back({1, {7, 41}});
    image = image_of(b);
    EXPECT_EQ(format::pages_end(image), format::first_page_offset(image) + 26 + 16 + 12);
    EXPECT_EQ(format::map_style(image), 1);

    // A page-count word of 256 or more walks only as many pages as its low byte says.
    b.page_count = 256 + 3;
    image = image_of(b);
    EXPECT_EQ(format::page_count(image), 259);
    EXPECT_EQ(format::map_style(image), 1);
}

// A mission without pages is written with an empty first page and a page count of 0; the walk
// still steps over that page, so the trailer, tags and texts are found.
TEST(format_image, page_count_zero_still_holds_the_first_page) {
    briefing b;
    b.map_style = 1;
    b.page_count = 0;
    b.pages.push_back({0, {}});
    b.tags = {"Red"};
    b.texts = {{"Go", "01"}};
    const auto image = image_of(b);
    EXPECT_EQ(format::pages_end(image), format::first_page_offset(image) + 8);
    EXPECT_EQ(format::map_style(image), 1);
    ASSERT_EQ(format::tags(image).size(), 1u);
    EXPECT_EQ(format::tags(image)[0].length, 3);
    ASSERT_EQ(format::texts(image).size(), 1u);
    EXPECT_EQ(format::texts(image)[0].length, 2);
}

TEST(format_image, object_fields_and_labels) {
    briefing b;
    b.objects = {
        {4, 2, 3, "Red Leader", "Food", 7, {}},
        {60, 7, 1, "ABCDEFGHIJKLMNOP", "Food", 0, {}},    // full name field, no zero byte
        {256 + 4, 1, 1, "", "", 0, {}},                    // type from the low byte
        {25, 0, 1, "0123456789abcdef", "", 0, {}},
    };
    b.pages.push_back({0, {0, 41}});
    const auto image = image_of(b);
    struct expected {
        std::string name, cargo;
        std::string_view type, reaction;
    };
    const std::vector<expected> table{
        {"Red Leader", "Food", "TIE Fighter", "Foe"},
        {"ABCDEFGHIJKLMNOP", "Food", "UNKNOWN", "Unknown"},
        {"(No Name)", "(No Cargo)", "TIE Fighter", "Friend"},
        {"0123456789abcdef", "(No Cargo)", "UNKNOWN", "Default"},
    };
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        SCOPED_TRACE(i);
        const auto& e = table[static_cast<std::size_t>(i)];
        EXPECT_EQ(format::name_text(image, i), e.name);
        EXPECT_EQ(format::cargo_text(image, i), e.cargo);
        EXPECT_EQ(format::type_label(format::type_code(image, i)), e.type);
        EXPECT_EQ(format::reaction_label(format::reaction_code(image, i)), e.reaction);
    }
    EXPECT_EQ(format::appearing(image, 0), 3);
    EXPECT_EQ(format::formation(image, 0), 7);
}

TEST(format_image, reads_outside_the_image_are_zero) {
    const briefing_image image{{0x34, 0x12, 0xff}};
    EXPECT_EQ(format::word_at(image, 0), 0x1234);
    EXPECT_EQ(format::word_at(image, 2), 0x00ff);   // half outside
    EXPECT_EQ(format::word_at(image, -1), 0x3400);  // half before the start
    EXPECT_EQ(format::byte_at(image, 3), 0);
    EXPECT_EQ(format::byte_at(image, -7), 0);
    EXPECT_EQ(format::word_at(image, 1LL << 40), 0);
    EXPECT_EQ(image.reader().run(2, 3), std::string("\xff\0\0", 3));

    const briefing_image empty{};
    EXPECT_EQ(format::name_text(empty, 0), "(No Name)");
    EXPECT_EQ(format::pages_end(empty), format::first_page_offset(empty) + 8);  // the first page is always walked
    EXPECT_TRUE(format::tags(empty).empty());
    EXPECT_TRUE(format::texts(empty).empty());
}

// Tag and text lists: well-formed, the 32-slot limit, a hidden text mark, and cut files.
TEST(format_image, tag_and_text_lists) {
    const auto many_tags = [](int n) {
        std::vector<std::string> tags;
        for (int k = 0; k < n; ++k) tags.push_back("tag" + std::to_string(k));
        return tags;
    };
    struct list_case {
        const char* what;
        std::function<void(briefing&)> shape;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::size_t tags;
        std::vector<std::string> texts;
    };
    const std::vector<list_case> table{
        {"well formed", [](briefing&) {}, nullptr, 2, {"Attack", "the convoy"}},
        {"no tags, no texts", [](briefing& b) { b.tags.clear(); b.texts.clear(); }, nullptr, 0, {}},
        // A last tag ending in a space, followed by the zero fill, looks like the text mark.
        {"tag ending in a space", [](briefing& b) { b.tags = {"Red ", "Gold "}; }, nullptr, 2,
         {"Attack", "the convoy"}},
        {"exactly 32 tags", [&](briefing& b) { b.tags = many_tags(32); }, nullptr, 32,
         {"Attack", "the convoy"}},
        {"more than 32 tags", [&](briefing& b) { b.tags = many_tags(40); }, nullptr, 32,
         {"Attack", "the convoy"}},
        {"an empty text hides the later ones",
         [](briefing& b) { b.texts.insert(b.texts.begin() + 1, test_brf::text{"", ""}); }, nullptr, 2,
         {"Attack"}},
        {"cut inside the second text", [](briefing&) {},
         [](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() - 32 - 10 - 5); }, 2,
         {"Attack", std::string("the c\0\0\0\0\0", 10)}},
        {"cut before the text mark", [](briefing&) {},
         [](std::vector<std::uint8_t>& bytes) {
             bytes.resize(bytes.size() - 32 - 22 - 14 - 4 - 6);  // into the tag fill
         },
         2, {}},
        {"negative length words step forward",
         [](briefing& b) { b.tags = {"a"}; },
         [](std::vector<std::uint8_t>& bytes) {
             // The second slot gets length -1: listed with no characters, the walk goes on.
             const auto image = briefing_image{bytes};
             const auto at = format::tags_offset(image) + 3;
             bytes[static_cast<std::size_t>(at)] = 0xff;
             bytes[static_cast<std::size_t>(at + 1)] = 0xff;
         },
         2, {"Attack", "the convoy"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        briefing b;
        b.pages.push_back({0, {0, 41}});
        b.tags = {"Red Leader", "Gold"};
        b.texts = {{"Attack", ""}, {"the convoy", "0000111111"}};
        c.shape(b);
        auto bytes = test_brf::build(b);
        if (c.damage) c.damage(bytes);
        const briefing_image image{bytes};
        EXPECT_EQ(format::tags(image).size(), c.tags);
        EXPECT_EQ(text_texts(image), c.texts);
    }
}

// The mark is found wherever it lies wholly inside the image, up to its very end.
TEST(format_image, text_mark_at_the_end_of_the_file) {
    briefing b;
    b.pages.push_back({0, {0, 41}});
    b.texts = {{"Attack", ""}};
    auto bytes = test_brf::build(b);
    bytes.resize(bytes.size() - 32 - 2 - 12);  // the file ends right after words 32, 0
    EXPECT_EQ(format::texts_offset(briefing_image{bytes}), static_cast<format::offset>(bytes.size()));
    EXPECT_TRUE(format::texts(briefing_image{bytes}).empty());
    bytes.pop_back();  // and with the mark's last byte gone there is none
    EXPECT_EQ(format::texts_offset(briefing_image{bytes}), -1);
}

TEST(format_image, tag_characters_and_highlights) {
    briefing b;
    b.pages.push_back({0, {0, 41}});
    b.tags = {"Red Leader", "Gold"};
    b.texts = {{"the convoy", "0000111112"}};
    const auto image = image_of(b);
    EXPECT_EQ(tag_texts(image), (std::vector<std::string>{"Red Leader", "Gold"}));
    const auto text = format::texts(image).at(0);
    EXPECT_EQ(image.reader().run(text.chars + text.length, text.length),
              std::string("\0\0\0\0\1\1\1\1\1\2", 10));
}

}  // namespace

// Reading briefing files back: one change at a time to a small file whose layout is worked out
// below, each naming the one thing lost; files that cannot be read at all; and the cases where
// the layout alone leaves a choice.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "assembler/assemble.h"
#include "debrief/debrief.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bytes assembled(std::string_view source) {
    std::ostringstream messages;
    return assembler::assemble(source, messages);
}

// Two objects, two coordinate sets: coordinates 6 to 29, object records at 30 and 94, header
// block at 158, page 1 at 264 (5 command words), page 2 at 280 (2 words), trailer at 292, zero
// fill 300 to 671, tag section at 672 (tags at 674 and 681, fill 687 to 746), text mark at 747,
// text 1 at 751 (21 characters at 753, highlight at 774), closing words 795 to 826.
const std::string base_source =
    ":setup\nnumber_of_coordinate_sets=2\nminutes=3\n:esetup\n"
    ":object_data\n:object\nname=Red\ncargo=Food\ntype=tie fighter\n:eobject\n"
    ":object\nname=Blue\n:eobject\n:eobject_data\n"
    ":page_data\n:page\n:commands\nheader=0 1\nend_cmds=10\n:ecommands\n:epage\n"
    ":page\nview_coord_set=1\n:commands\nend_cmds=5\n:ecommands\n:epage\n:epage_data\n"
    ":tag_data\ntag=Alpha\ntag=Beta\n:etag_data\n"
    ":text_data\ntext=Attack the ^convoy^ now\n\n:etext_data\n";

std::vector<std::string> lines_of(const std::vector<format::loss>& losses) {
    std::vector<std::string> lines;
    for (const auto& l : losses) lines.push_back(format::describe(l));
    return lines;
}

struct patch_case {
    const char* name;
    std::function<void(bytes&)> patch;
    std::vector<std::string> losses;
    std::string closest = {};  // a line the source holds instead
};

std::function<void(bytes&)> set(std::size_t at, bytes values) {
    return [=](bytes& file) { std::copy(values.begin(), values.end(), file.begin() + static_cast<std::ptrdiff_t>(at)); };
}

void PrintTo(const patch_case& c, std::ostream* os) { *os << c.name; }

class debrief_damaged_file : public testing::TestWithParam<patch_case> {};

TEST(debrief_damaged_file, layout_is_as_worked_out) {
    const bytes file = assembled(base_source);
    ASSERT_EQ(file.size(), 827u);
    EXPECT_EQ(file[672], 32);
    EXPECT_EQ(file[674], 5);
    EXPECT_EQ(file[751], 21);
    const auto back = debrief::decompile(file);
    EXPECT_TRUE(back.losses.empty());
    EXPECT_EQ(assembled(back.source), file);
}

// Every byte of the sample damaged in turn: what debrief gives back either assembles to exactly
// the damaged bytes or comes with a loss, never a silent difference.
TEST(debrief_damaged_file, every_byte_changed_is_kept_or_reported) {
    const bytes file = assembled(base_source);
    for (std::size_t at = 0; at < file.size(); ++at) {
        for (const std::uint8_t flip : {0x01, 0x80}) {
            bytes damaged = file;
            damaged[at] ^= flip;
            debrief::decompiled back;
            try {
                back = debrief::decompile(damaged);
            } catch (const format::unreadable_file&) {
                continue;  // said as an error
            }
            if (back.losses.empty()) {
                ASSERT_EQ(assembled(back.source), damaged) << "byte " << at << " ^ " << int{flip};
            }
        }
    }
}

TEST_P(debrief_damaged_file, names_the_one_thing_lost) {
    const auto& c = GetParam();
    bytes file = assembled(base_source);
    c.patch(file);
    const auto back = debrief::decompile(file);
    EXPECT_EQ(lines_of(back.losses), c.losses);
    const bytes again = assembled(back.source);  // the closest source is a source
    EXPECT_NE(again, file);
    if (!c.closest.empty()) {
        EXPECT_NE(back.source.find(c.closest + "\n"), std::string::npos) << back.source;
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, debrief_damaged_file,
    testing::Values(
        patch_case{"file_head_word", set(0, {3}), {"file head word 0 (value 3)"}},
        patch_case{"type_above_the_table", set(94, {60}), {"object 1 type code 60"}, "type=UNKNOWN"},
        patch_case{"type_of_256_and_more", set(30, {4, 1}), {"object 0 type code 260"}, "type=tie fighter"},
        patch_case{"reaction", set(32, {7}), {"object 0 reaction code 7"}, "reaction=default"},
        patch_case{"name_character", set(39, {9}), {"object 0 name character 1 (code 9)"}, "name=Rd"},
        patch_case{"name_byte_after_its_end", set(43, {'x'}), {"object 0 name byte 5 (code 120) after its end"}, "name=Red"},
        patch_case{"record_constant", set(90, {0}), {"object 0 record word 30 (value 0)"}},
        patch_case{"header_constant", set(158 + 92, {13}), {"header block word 46 (value 13)"}},
        patch_case{"later_page_head", set(280, {5}), {"page 2 head word 0 (value 5)"}},
        patch_case{"op_without_keyword", set(272, {14}), {"page 1 word 0 op 14: a command no source can give"}, "end_cmds=10"},
        patch_case{"unknown_op", set(272, {99}), {"page 1 word 0 op 99: an unknown command, and the 3 words after it"}},
        patch_case{"trailer_constant", set(294, {5}), {"trailer word 1 (value 5)"}},
        patch_case{"map_style", set(298, {7}), {"map style code 7"}, "map_style=surface"},
        patch_case{"zero_fill", set(317, {3}), {"zero fill byte 17 (value 3)"}},
        patch_case{"tag_section_word", set(672, {33}), {"tag section word 0 (value 33)"}},
        patch_case{"tag_character", set(677, {13}), {"tag 0 character 1 (code 13)"}, "tag=Apha"},
        patch_case{"text_highlight", set(774, {7}), {"text 1 character 0 highlight 7"}},
        patch_case{"byte_appended", [](bytes& f) { f.push_back(0x41); }, {"1 bytes from byte 827 after the text section"}},
        patch_case{"last_byte_cut", [](bytes& f) { f.pop_back(); },
                   {"everything from byte 826: the file ends inside the text section's closing words"}},
        patch_case{"cut_inside_an_object", [](bytes& f) { f.resize(100); },
                   {"everything from byte 100: the file ends inside object 1"}},
        // Cut where a part ends: that part is whole, the next one is missing.
        patch_case{"cut_after_the_objects", [](bytes& f) { f.resize(158); },
                   {"everything from byte 158: the file ends inside the header block"}},
        patch_case{"cut_after_the_header_block", [](bytes& f) { f.resize(264); },
                   {"everything from byte 264: the file ends inside page 1"}},
        patch_case{"cut_after_the_last_page", [](bytes& f) { f.resize(292); },
                   {"everything from byte 292: the file ends inside the trailer"}},
        patch_case{"cut_after_the_zero_fill", [](bytes& f) { f.resize(672); },
                   {"everything from byte 672: the file ends inside the tag section"}},
        patch_case{"cut_after_the_last_text", [](bytes& f) { f.resize(795); },
                   {"everything from byte 795: the file ends inside the text section's closing words"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(debrief_unreadable_file, is_an_error) {
    for (const bytes& file : {bytes{2, 0, 0}, bytes{2, 0, 1, 0, 0, 0}, bytes{2, 0, 1, 0, 3, 0}})
        EXPECT_THROW(debrief::decompile(file), format::unreadable_file);
}

// A page count of 0 goes with the default first page; any other first page is kept, and the
// source then counts it.
TEST(debrief_damaged_file, page_count_0_before_a_real_page_keeps_the_page) {
    bytes file = assembled(":setup\n:esetup\n:page_data\n:page\n:commands\nheader=0 1\n:ecommands\n:epage\n:epage_data\n");
    file[6 + 102] = 0;  // no objects: the header block begins at 6
    const auto back = debrief::decompile(file);
    EXPECT_EQ(lines_of(back.losses),
              std::vector<std::string>{"header block word 51 (value 0): the page is kept, so the source counts 1 page"});
    EXPECT_NE(back.source.find(" header=0 1\n"), std::string::npos);
}

// Thirty-two empty tags are 64 zero bytes, just what the fill after no tags would be, and a
// 33rd tag of 32 characters starting with two zero bytes puts the text mark behind them: the
// texts that follow decide where the tags end.
TEST(debrief_tag_list, ends_where_the_texts_close_exactly) {
    std::string source = ":setup\n:esetup\n:tag_data\n";
    for (int k = 0; k < 32; ++k) source += "tag=\n";
    source += "tag=" + std::string(2, '\0') + std::string(30, 'z') + "\ntag=last\n:etag_data\n";
    source += ":text_data\ntext=one\n\ntext=two\n\n:etext_data\n";
    const bytes file = assembled(source);
    const auto back = debrief::decompile(file);
    EXPECT_TRUE(back.losses.empty());
    EXPECT_EQ(assembled(back.source), file);
}

// The same 32 empty tags and a 33rd that holds the mark, with zero bytes after the mark that
// make the bytes behind it close exactly as texts too: of the two endings, the one whose tags
// and texts a source can give is the one its source gave.
TEST(debrief_tag_list, of_two_exact_endings_takes_the_one_a_source_gives) {
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string tag_32, texts;
    } cases[] = {
        {"highlight bytes other than 0 and 1", nul + nul + "\x10" + nul + "abcdefghijklmnopqrstuvwxyz01", "text=hello\n\n"},
        {"carets whose highlight does not change", nul + nul + "\x0e" + nul + "a" + std::string(13, '^') + std::string(14, '\0'),
         "text=abcdefghijklmnopqrstuvwxyzAB\x01\x01\n\ntext=two\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = ":setup\n:esetup\n:tag_data\n";
        for (int k = 0; k < 32; ++k) source += "tag=\n";
        source += "tag=" + c.tag_32 + "\n:etag_data\n:text_data\n" + c.texts + ":etext_data\n";
        const bytes file = assembled(source);
        const auto back = debrief::decompile(file);
        EXPECT_TRUE(back.losses.empty()) << format::describe(back.losses.front());
        EXPECT_EQ(assembled(back.source), file);
    }
}

// Past 32767 tags the writer's tag count is negative and the zero fill after the tags grows
// with every tag; the tag list is still found, in one pass over the zeros.
TEST(debrief_tag_list, any_number_of_empty_tags_is_read_back) {
    std::string source = ":setup\n:esetup\n:tag_data\n";
    for (int k = 0; k < 40000; ++k) source += "tag=\n";
    source += ":etag_data\n:text_data\ntext=after the tags\n\n:etext_data\n";
    const bytes file = assembled(source);
    const auto back = debrief::decompile(file);
    EXPECT_TRUE(back.losses.empty());
    EXPECT_EQ(assembled(back.source), file);
}

// Streamed, the losses come in the same order, and a file that cannot be read reports none.
TEST(debrief_damaged_file, streamed_losses_come_in_file_order) {
    bytes file = assembled(base_source);
    file[0] = 3;          // file head word 0, before the texts
    file[774] = 7;        // a highlight byte of text 1
    file.push_back(0x41);  // after the text section
    std::vector<std::string> streamed;
    std::string source;
    const bool lossy = debrief::decompile(
        file, [&](const format::loss& l) { streamed.push_back(format::describe(l)); },
        [&](std::string_view piece) { source += piece; });
    EXPECT_TRUE(lossy);
    EXPECT_EQ(streamed, (std::vector<std::string>{"file head word 0 (value 3)", "text 1 character 0 highlight 7",
                                                  "1 bytes from byte 827 after the text section"}));
    EXPECT_EQ(source, debrief::decompile(file).source);

    std::vector<std::string> none;
    EXPECT_THROW(debrief::decompile(
                     bytes{3, 0, 1, 0, 3, 0}, [&](const format::loss& l) { none.push_back(format::describe(l)); },
                     [](std::string_view) {}),
                 format::unreadable_file);
    EXPECT_TRUE(none.empty());
}

// The caret pass may flip the state once more after a text's last character, when that caret
// ends a piece of 253 characters: the next text can then begin with a caret that keeps its
// highlight. A text too short for that gives the closest source and says so.
TEST(debrief_texts, a_flip_after_the_last_character_is_rebuilt_where_it_fits) {
    const std::string tail = "^\ntext=^^b\n\n:etext_data\n";
    const bytes file = assembled(":setup\n:esetup\n:text_data\ntext=" + std::string(252, 'a') + tail);
    const auto back = debrief::decompile(file);
    EXPECT_TRUE(back.losses.empty());
    EXPECT_EQ(assembled(back.source), file);

    // Here the closing caret is the only visible character of the text's last piece.
    const bytes spaces = assembled(":setup\n:esetup\n:text_data\ntext=x" + std::string(504, ' ') + tail);
    const auto spaced = debrief::decompile(spaces);
    EXPECT_TRUE(spaced.losses.empty());
    EXPECT_EQ(assembled(spaced.source), spaces);

    bytes shorter = assembled(":setup\n:esetup\n:text_data\ntext=a\n\ntext=^^^b\n\n:etext_data\n");
    shorter[shorter.size() - 32 - 2] = 0;  // the caret of text 2 keeps the highlight of text 1
    EXPECT_EQ(lines_of(debrief::decompile(shorter).losses),
              std::vector<std::string>{"text 2 character 0 highlight changed: a caret or newline needs a change of highlight"});
}

}  // namespace

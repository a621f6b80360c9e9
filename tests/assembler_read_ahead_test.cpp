// Reading ahead in pieces: whatever the guesses, what comes out is what reading in turn gives,
// and on sources shaped like real missions every guess is right.
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include <string>

#include "assembler/assemble.h"
#include "assembler/read_ahead.h"
#include "assembler/writer.h"
#include "bench/realistic_source.h"

namespace assembler {
namespace {

struct outcome {
    std::string messages, error, diagnostics;
    std::vector<std::uint8_t> bytes;
    bool operator==(const outcome&) const = default;
};

// Read with `plan`; written, when `as_drevolt`, as drevolt writes it: beside the checks, with the
// texts left in the source.
outcome read_with(const std::string& source, const read_ahead_plan& plan, bool as_drevolt = false) {
    outcome o;
    std::ostringstream messages;
    std::vector<diagnostic> diagnostics;
    reading_options options;
    options.ahead = plan;
    if (as_drevolt) {
        options.beside_from = 0;
        options.texts_in_source = true;
        options.meanwhile = [&](const format::mission& m, const texts_in_source* texts) { o.bytes = write_briefing(m, texts); };
    }
    try {
        auto checked = read_and_check(source, messages, options);
        if (!as_drevolt) o.bytes = write_briefing(checked.mission);
        diagnostics = std::move(checked.diagnostics);
    } catch (const assembly_error& e) {
        o.error = e.what();
        diagnostics = e.diagnostics;
    }
    for (const auto& d : diagnostics) o.diagnostics += render(d, "s.b");
    o.messages = messages.str();
    return o;
}

// What became of the pieces of `text` read with `plan`.
read_ahead::tally pieces_of(const std::string& text, const read_ahead_plan& plan) {
    source in(text);
    std::ostringstream messages;
    std::vector<diagnostic> diagnostics;
    source_map where;
    reading r{messages, diagnostics, where};
    format::mission m;
    read_ahead ahead(in, plan, false);
    r.ahead = &ahead;
    read_sections(in, m, r);
    return ahead.pieces();
}

constexpr read_ahead_plan in_turn{0, 1, 1};
constexpr read_ahead_plan every_record{0, 1, 8};
constexpr read_ahead_plan by_the_kilobyte{0, 1024, 4};
// Every piece read ahead before any is taken: what must not be taken never is, by luck.
constexpr read_ahead_plan every_record_read_first{0, 1, 8, true};

const std::string objects = ":object_data\n  :object\n    name=A\n  :eobject\n  :object\n    type=ywing\n  :eobject\n"
                            "  :object\n    coords0=1 2 3\n  :eobject\n:eobject_data\n";
const std::string pages = ":page_data\n  :page\n    :commands\n      header=0 1\n      end_cmds=9\n    :ecommands\n  :epage\n"
                          "  :page\n    view_coord_set=0\n    :commands\n      end_cmds=5\n    :ecommands\n  :epage\n"
                          ":epage_data\n";
const std::string texts = ":text_data\ntext=one ^two^\n\ntext=three\nfour\n\n:etext_data\n";
const std::string tags = ":tag_data\ntag=Red one\ntag=  Gold\n:etag_data\n";

// Sources where a guess is wrong, or right but not to be taken.
TEST(AssemblerReadAhead, GivesWhatReadingInTurnGives) {
    const struct {
        const char* name;
        std::string source;
    } cases[] = {
        {"plain", objects + pages + tags + texts + ":efile\n"},
        {"a tag too long for its line", ":tag_data\ntag=a\ntag=" + std::string(300, 'x') + "\ntag=b\n:etag_data\n"},
        {"a blank line among the tags", tags + ":tag_data\ntag=a\n\ntag=b\n:etag_data\n"},
        {"a highlight carried into the next text", ":text_data\ntext=a ^b\n\ntext=c^ d\n\ntext=e\n\n:etext_data\n"},
        {"a highlight carried into a text without carets", ":text_data\ntext=a ^b\n\ntext=c d\n\n:etext_data\n"},
        {"openings inside a text", ":text_data\ntext=x\n:page_data\n  :page\n:object_data\n\ntext=y\n\n:etext_data\n" + pages},
        {"a record opening inside a text", ":text_data\ntext=x\n:object\ntext=z\n\n:etext_data\n" + objects},
        {"a warning inside a piece", objects + ":object_data\n  :object\n    type=tie bomber\n  :eobject\n:eobject_data\n"},
        {"an error inside a piece", objects + pages + ":page_data\n  :page\n    :commands\n      jump=4\n"},
        {"blank lines and spaces around records", ":object_data  \n\n  :object  \n  :eobject\n\n\t:object\n :eobject\n:eobject_data\n"},
        {"a section given twice", objects + objects + texts + texts},
        {"numbers taken from the next line", ":object_data\n  :object\n    coords0=1 2\n:object\n  :eobject\n:eobject_data\n"},
        {"a line left unfinished", ":object_data\n  :object\n    id=1 :eobject\n  :object\n  :eobject\n:eobject_data\n"},
        {"carriage returns", ":object_data\r\n  :object\r\n  :eobject\r\n:eobject_data\r\n" + texts},
        {"cut short", objects + ":page_data\n  :page\n    :commands\n      header=0"},
        {"a dump asked for", ":dump_data\n" + objects + texts},
        {"a text past its panel", ":briefing_setup\nfull_bot=16 184 120\n:ebriefing_setup\n"
                                  ":page_data\n:page\n:commands\nmain=0 1\nend_cmds=400\n:ecommands\n:epage\n:epage_data\n"
                                  ":text_data\ntext=" + std::string(400, 'w') + "\n\n:etext_data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome expected = read_with(c.source, in_turn);
        EXPECT_TRUE(read_with(c.source, every_record) == expected);
        EXPECT_TRUE(read_with(c.source, every_record_read_first) == expected);
        EXPECT_TRUE(read_with(c.source, by_the_kilobyte) == expected);
        EXPECT_TRUE(read_with(c.source, every_record, true) == expected);
    }
}

// Which pieces the readers ahead take and which the reader in turn reads depends on who gets
// there first; none is missed.
TEST(AssemblerReadAhead, MissesNoPieceOfARealisticSource) {
    const std::string source = bench::realistic_source(400'000);
    EXPECT_TRUE(read_with(source, by_the_kilobyte) == read_with(source, in_turn));
    EXPECT_TRUE(read_with(source, by_the_kilobyte, true) == read_with(source, in_turn));
    const auto realistic = pieces_of(source, by_the_kilobyte);
    EXPECT_GT(realistic.taken + realistic.read_in_turn, 200u);
    EXPECT_EQ(realistic.missed, 0u);
    const auto small = pieces_of(objects + pages + tags + texts, every_record);
    EXPECT_EQ(small.taken + small.read_in_turn, 9u);  // each object, page, tag and text
    EXPECT_EQ(small.missed, 0u);
    const auto none = pieces_of(source, in_turn);
    EXPECT_EQ(none.taken + none.read_in_turn + none.missed, 0u);
}

}  // namespace
}  // namespace assembler

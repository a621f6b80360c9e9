// Located diagnostics: where an offset falls (lines, columns in characters, tab stops,
// indentation), the form they are printed in, their order, and the near keys offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/checks.h"
#include "assembler/diagnostics.h"

namespace assembler {
namespace {

// Lines of every length from 0 to 20, so line ends fall at every place of an 8-byte chunk.
std::string many_lines() {
    std::string text;
    for (int k = 0; k <= 20; ++k) text += std::string(static_cast<std::size_t>(k), 'a') + '\n';
    return text + "\xc3\xa9last";
}

// Each case gives locate() a diagnostic that holds only an offset, and compares the three fields
// it fills in. Tab stops are 8 apart, so behind a leading tab the x is at column 9 and the 1 of
// x=1 at 11. An offset in a line's indentation moves on to the first character after it.
TEST(AssemblerDiagnostics, AnOffsetFallsOnItsLineAndColumn) {
    const std::string long_text = many_lines();
    const struct {
        std::string label, text;
        std::size_t offset, line, column;
        std::string line_text;
    } cases[] = {
        {"first byte", "abc\ndef\n", 0, 1, 1, "abc"},
        {"inside the second line", "abc\ndef\n", 5, 2, 2, "def"},
        {"a line end", "abc\ndef\n", 3, 1, 4, "abc"},
        {"past a tab", "\tx=1\n", 3, 1, 11, "\tx=1"},
        {"a tab after text", "ab\tc\n", 3, 1, 9, "ab\tc"},
        {"after two-byte characters", "\xc3\xa9\xc3\xa9x\n", 4, 1, 3, "\xc3\xa9\xc3\xa9x"},
        {"indentation skipped", "a\n   nam=x\n", 2, 2, 4, "   nam=x"},
        {"a blank line", "a\n\nb\n", 2, 2, 1, ""},
        {"the end of a text without a line end", "a\nbc", 4, 2, 3, "bc"},
        {"an empty text", "", 0, 1, 1, ""},
        {"after lines of every length", long_text, long_text.size() - 2, 22, 4, "\xc3\xa9last"},
        {"a line end among them", long_text, 20, 6, 6, "aaaaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<diagnostic> d{{severity::warning, c.offset, "m"}};
        locate(d, c.text);
        EXPECT_EQ(d[0].line, c.line);
        EXPECT_EQ(d[0].column, c.column);
        EXPECT_EQ(d[0].line_text, c.line_text);
    }
}

// The tab and the blank fill columns 1 to 9, so offset 2, at the tab, is told as column 10; the
// tab is printed as blanks, which keeps the caret under the n. The note's offset is a line end,
// and its caret stands one past the x.
TEST(AssemblerDiagnostics, AreRenderedAsCompilersDoWithTheLineAndACaret) {
    std::vector<diagnostic> d{{severity::error, 2, "unknown key 'nam'"}, {severity::note, 1, "see here"}};
    locate(d, "x\n\t nam=x\n");
    EXPECT_EQ(render(d[0], "m.b"), "m.b:2:10: error: unknown key 'nam'\n         nam=x\n         ^\n");
    EXPECT_EQ(render(d[1], "m.b"), "m.b:1:2: note: see here\nx\n ^\n");
}

// A note belongs to the diagnostic before it and moves with it: its own offset 2 does not bring it
// ahead of the warning at 10.
TEST(AssemblerDiagnostics, SortByPlaceKeepsNotesBehindTheirDiagnostic) {
    std::vector<diagnostic> d{{severity::warning, 50, "late"},
                              {severity::note, 2, "note of late"},
                              {severity::warning, 10, "early"}};
    sort_by_place(d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].message, "early");
    EXPECT_EQ(d[1].message, "late");
    EXPECT_EQ(d[2].message, "note of late");
}

// Groups at one place keep their order, whatever cycles the reordering makes.
TEST(AssemblerDiagnostics, SortByPlaceKeepsTheOrderOfGroupsAtOnePlace) {
    std::vector<diagnostic> d{{severity::warning, 30, "a"}, {severity::note, 1, "a's note"},
                              {severity::warning, 10, "b"}, {severity::warning, 20, "c"},
                              {severity::note, 99, "c's note"}, {severity::warning, 10, "d"}};
    // The groups start at 30, 10, 20 and 10, so b and d come first, in the order given; the notes'
    // offsets 1 and 99 count for nothing.
    sort_by_place(d);
    std::vector<std::string> order;
    for (const auto& one : d) order.push_back(one.message);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "c", "c's note", "a", "a's note"}));
}

// An empty answer means that no key is near enough to offer. coords3 is one character away from
// both coords0 and coords1, and the one listed first is taken.
TEST(AssemblerDiagnostics, NearestOffersOnlyCloseKeys) {
    const std::vector<std::string_view> keys{"name", "cargo", "type", "coords0", "coords1", ":eobject"};
    EXPECT_EQ(nearest("nam", keys), "name");
    EXPECT_EQ(nearest("Name", keys), "name");
    EXPECT_EQ(nearest("coords3", keys), "coords0");
    EXPECT_EQ(nearest(":eobjetc", keys), ":eobject");
    EXPECT_EQ(nearest("speed", keys), "");
    EXPECT_EQ(nearest("x", keys), "");
    EXPECT_EQ(nearest("", keys), "");
}

// Counts on map_style_unknown being the last id and on the ids running from 0 without gaps. With
// one entry for each id, the size check leaves no room for a further entry; an id added behind the
// last one needs both bounds moved.
TEST(AssemblerDiagnostics, EveryCheckHasOneEntryAndMessageInTheTable) {
    for (int k = 0; k <= static_cast<int>(checks::id::map_style_unknown); ++k) {
        const auto which = static_cast<checks::id>(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(std::count_if(checks::table.begin(), checks::table.end(),
                                [&](const checks::check& c) { return c.which == which; }),
                  1);
    }
    EXPECT_EQ(checks::table.size(), static_cast<std::size_t>(checks::id::map_style_unknown) + 1);
    EXPECT_EQ(checks::message(checks::id::tag_too_long, {"300", "253"}), "tag is 300 characters; at most 253 fit on its line");
}

TEST(AssemblerDiagnostics, MoreRecordsThanACountHoldsAreTold) {
    std::string source = ":tag_data\n";
    for (int k = 0; k < 32768; ++k) source += "tag=t\n";
    std::ostringstream messages;
    const auto checked = read_and_check(source + ":etag_data\n", messages);
    const auto told = std::find_if(checked.diagnostics.begin(), checked.diagnostics.end(), [](const diagnostic& d) {
        return d.message.starts_with("the file declares -32768 tags but holds 32768:");
    });
    ASSERT_NE(told, checked.diagnostics.end());
    EXPECT_EQ(told->line, 1u);
}

// The end_cmds line to add, where the source ends on the page's last command without a line end:
// the line goes on a line of its own.
TEST(AssemblerDiagnostics, AMissingEndAtTheEndOfTheInputGoesOnALineOfItsOwn) {
    const std::string source = ":page_data\n  :page\n    :commands\n      zoom=7 1 1";
    std::ostringstream messages;
    const auto checked = read_and_check(source, messages);
    ASSERT_EQ(checked.diagnostics.size(), 1u);
    const auto& fix = checked.diagnostics[0].fix;
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->title, "add 'end_cmds=98'");
    std::string mended = source;
    // The fix brings the missing line end along and indents the new line as deep as the zoom line;
    // read again, the mended source has nothing left to tell.
    mended.replace(fix->offset, fix->length, fix->text);
    EXPECT_EQ(mended, source + "\n      end_cmds=98\n");
    EXPECT_TRUE(read_and_check(mended, messages).diagnostics.empty());
}

// Only the first character is described: a whole UTF-8 sequence is shown with its bytes, while a
// control byte, a stray byte or a sequence cut short is told as one byte in hex.
TEST(AssemblerDiagnostics, BytesAreDescribedAsAuthorsWroteThem) {
    EXPECT_EQ(checks::describe_bytes("\xc3\xa9t\xc3\xa9"), "'\xc3\xa9' (UTF-8 bytes C3 A9)");
    EXPECT_EQ(checks::describe_bytes("\xe2\x80\x9cx"), "'\xe2\x80\x9c' (UTF-8 bytes E2 80 9C)");
    EXPECT_EQ(checks::describe_bytes("\xe9t"), "byte E9");  // Latin-1, not UTF-8
    EXPECT_EQ(checks::describe_bytes("\x09"), "byte 09");
    EXPECT_EQ(checks::describe_bytes("\xc3"), "byte C3");    // a sequence cut short
}

TEST(AssemblerDiagnostics, LinesOfADosSourceCountAsTheAuthorSeesThem) {
    std::ostringstream messages;
    try {
        read_and_check(":object_data\r\n:object\r\n\r\n  nam=x\r\n", messages);
        FAIL() << "no error";
    } catch (const assembly_error& e) {
        ASSERT_EQ(e.diagnostics.size(), 1u);
        EXPECT_EQ(render(e.diagnostics[0], "m.b"),
                  "m.b:4:3: error: unknown key 'nam' in an object block; did you mean 'name'?\n  nam=x\n  ^\n");
    }
}

}  // namespace
}  // namespace assembler

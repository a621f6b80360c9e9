// drevolt-lsp as an editor meets it: a process on pipes, each request's answer checked, and the
// messages an editor should never send answered or skipped without a crash or a hang.
#include <gtest/gtest.h>

#include <string>

#include "tests/lsp_client.h"
#include "tests/process_fixture.h"

namespace {

using lsp_test::client;
using lsp_test::json;

// The `at` and `in_lines` helpers build this URI into their params, so a request on another
// document has to spell its params out. The text travels in didOpen; no test here writes a file at
// this path.
const std::string uri = "file:///work/raid.b";

// A small mission. Line 20 has a character of two UTF-16 units (four bytes) before its object
// number, which the numbers pass over.
const std::string raid =
    ":setup\n"                         // 0
    "number_of_coordinate_sets=1\n"    // 1
    ":esetup\n"                        // 2
    ":object_data\n"                   // 3
    ":object\n"                        // 4
    "name=Red Leader\n"                // 5
    "type=xwing\n"                     // 6
    "coords0=10, 20, 0\n"              // 7
    ":eobject\n"                       // 8
    ":object\n"                        // 9
    "name=Convoy\n"                    // 10
    "cargo=Fuel\n"                     // 11
    "type=freighter\n"                 // 12
    "reaction=foe\n"                   // 13
    ":eobject\n"                       // 14
    ":eobject_data\n"                  // 15
    ":page_data\n"                     // 16
    ":page\n"                          // 17
    ":commands\n"                      // 18
    "header=0 1\n"                     // 19
    "a_id=40 \xF0\x9F\x98\x80 1\n"     // 20
    "a_tag=40 0 10 20\n"               // 21
    "main=91 2\n"                      // 22
    "end_cmds=182\n"                   // 23
    ":ecommands\n"                     // 24
    ":epage\n"                         // 25
    ":epage_data\n"                    // 26
    ":tag_data\n"                      // 27
    "tag=Red Leader\n"                 // 28
    ":etag_data\n"                     // 29
    ":text_data\n"                     // 30
    "text=OPERATION NIGHTFALL\n"       // 31
    "\n"                               // 32
    "text=The convoy ^refuels^ at dawn.\n"  // 33
    "\n"                               // 34
    ":etext_data\n"                    // 35
    ":efile\n";                        // 36

// Each key of `expected` stands in `actual` with a matching value; arrays match element by
// element, and a string matches one that holds it.
::testing::AssertionResult matches(const json& expected, const json& actual, const std::string& path = "") {
    // Objects are compared one way only: keys that `actual` has beyond the expected ones are
    // ignored, so a case names just what it cares about. `path` grows with each step down, so a
    // failure reads like "/contents/value: expected ...".
    if (expected.is_object()) {
        if (!actual.is_object()) return ::testing::AssertionFailure() << path << ": not an object: " << actual.dump();
        for (const auto& [key, value] : expected.items()) {
            // The check has to come before `actual[key]`: on a const json, operator[] with a
            // missing key is undefined rather than an insertion.
            if (!actual.contains(key)) return ::testing::AssertionFailure() << path << "/" << key << " missing in " << actual.dump();
            // The first mismatch ends the comparison and is handed up unchanged, with the path of
            // the innermost value in it.
            if (auto r = matches(value, actual[key], path + "/" + key); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Unlike objects, arrays must have the same length. An expected `json::array()` therefore
    // demands that nothing was reported, and an extra diagnostic, hint or symbol fails a case.
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size())
            return ::testing::AssertionFailure() << path << ": expected " << expected.size() << " elements: " << actual.dump();
        // The index is within both arrays only because the sizes were compared above. Elements are
        // paired by position, so the order of the server's answer counts too.
        for (std::size_t k = 0; k < expected.size(); ++k)
            if (auto r = matches(expected[k], actual[k], path + "/" + std::to_string(k)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    // Containment goes one way: the expected text may be a part of the actual one. "object 1" thus
    // matches a whole hover text, and a case can stop before the wording it does not care about.
    // Strings that fail here fall through to the equality test, which then reports both.
    if (expected.is_string() && actual.is_string() &&
        actual.get<std::string>().find(expected.get<std::string>()) != std::string::npos)
        return ::testing::AssertionSuccess();
    // Numbers, booleans and null must be equal. An expected nullptr matches only a null, which is
    // how the cases say that a hover or definition finds nothing.
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": expected " << expected.dump() << ", got " << actual.dump();
}

// Complete params for a request at one position, not just the position. Both numbers count from 0,
// and `character` counts UTF-16 units, as the server announces in its capabilities.
json at(int line, int character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}
// A range within one line, its end exclusive: `span(20, 11, 12)` is the single digit 1 of "a_id=40
// 😀 1", since the character before it fills units 8 and 9. Equal ends give an empty range, a bare
// cursor or a point of insertion.
json span(int line, int from, int to) {
    return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}
json in_lines(int from, int to) {
    return {{"textDocument", {{"uri", uri}}},
            {"range", {{"start", {{"line", from}, {"character", 0}}}, {"end", {{"line", to}, {"character", 0}}}}}};
}

// One request and the answer wanted for it. The cases share one server and one open document, so a
// case must not change the document.
struct request_case {
    const char* what;
    const char* method;
    json params;
    json expected;  // the answer's result, as `matches` compares
};

const std::vector<request_case>& request_cases() {
    // Built at the first call, when `uri` and `raid` of this file are already set up, and kept
    // until the program ends, so the returned reference stays valid.
    static const std::vector<request_case> cases{
        {"hover on an object number past a character of two units", "textDocument/hover", at(20, 11),
         {{"contents", {{"value", "object 1: Convoy\ntype Freighter, reaction Foe, cargo Fuel\nstands at 0, 0, 0 in coordinate set 0\ndefined at line 10"}}},
          {"range", span(20, 11, 12)}}},
        {"hover on a text number", "textDocument/hover", at(19, 9),
         {{"contents", {{"value", "text 1: \"OPERATION NIGHTFALL\"\n19 characters\non page 1 (a map page), in the header panel "
                                  "of 80 columns and 25 lines:\n  OPERATION NIGHTFALL\ndefined at line 32"}}}}},
        {"hover on a tag number", "textDocument/hover", at(21, 9), {{"contents", {{"value", "tag 0: \"Red Leader\""}}}}},
        {"hover on a time", "textDocument/hover", at(21, 7),
         {{"contents", {{"value", "40 ticks: 2.2 s at 18.2 ticks a second\npage 1 at this moment: a_id 1; a_tag 0 10 20\n"
                                  "the page ends at 182 ticks (10.0 s)"}}},
          {"range", span(21, 6, 8)}}},
        {"hover on a key", "textDocument/hover", at(20, 2),
         {{"contents", {{"value", "a_id takes a time and an object number\nin this mission: objects 0 to 1\n"
                                  "time holds 0 to 65535, a 16-bit word\nobject number holds 0 to 65535, a 16-bit word"}}},
          {"range", span(20, 0, 4)}}},
        {"hover on a name says nothing", "textDocument/hover", at(5, 8), nullptr},
        {"hover on a tag's point", "textDocument/hover", at(21, 11),
         {{"contents", {{"value", "the point 10, 20 on page 1 at 40 ticks (2.2 s): on the screen, at pixel 160, 100 of 320 × 200\n"
                                  "zoom 0, 0 spreads no map over the screen"}}},
          {"range", span(21, 11, 13)}}},
        {"hover on a slot command says what it replaces", "textDocument/hover", at(21, 2),
         {{"contents", {{"value", "\ntag slot a is free on page 1 at 40 ticks (2.2 s)"}}}}},
        {"hover on a tag line says where it is shown", "textDocument/hover", at(28, 6),
         {{"contents", {{"value", "tag 0: \"Red Leader\"\nshown by:\n  page 1: a_tag at 40 ticks (2.2 s), line 22"}}}}},
        {"hover on a text paragraph says where it is shown", "textDocument/hover", at(33, 12),
         {{"contents", {{"value", "text 2: \"The convoy refuels at dawn.\"\nshown by:\n  page 1: main at 91 ticks (5.0 s), line 23, "
                                  "in the main panel of a map page"}}}}},
        {"hover on a key of signed numbers", "textDocument/hover", at(7, 2),
         {{"contents", {{"value", "coords0 takes X, Y and Z\nX holds -32768 to 32767, a signed 16-bit word\n"
                                  "Y holds -32768 to 32767, a signed 16-bit word\nZ holds -32768 to 32767, a signed 16-bit word"}}}}},
        {"definition of an object", "textDocument/definition", at(20, 11), {{"uri", uri}, {"range", span(9, 0, 7)}}},
        {"definition of a tag", "textDocument/definition", at(21, 9), {{"uri", uri}, {"range", span(28, 0, 14)}}},
        {"definition of a text", "textDocument/definition", at(22, 8), {{"uri", uri}, {"range", span(33, 0, 34)}}},
        {"definition of a time is none", "textDocument/definition", at(22, 5), nullptr},
        {"references from an object block", "textDocument/references",
         {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 11}, {"character", 2}}}, {"context", {{"includeDeclaration", false}}}},
         {{{"uri", uri}, {"range", span(20, 11, 12)}}}},
        {"references from a reference, with the definition", "textDocument/references",
         {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 19}, {"character", 9}}}, {"context", {{"includeDeclaration", true}}}},
         {{{"range", span(31, 0, 24)}}, {{"range", span(19, 9, 10)}}}},
        {"inlay hints of the commands", "textDocument/inlayHint", in_lines(19, 23),
         {{{"label", "0.0 s"}, {"position", {{"line", 19}, {"character", 8}}}},
          {{"label", "\"OPERATION NIGHTFALL\""}, {"position", {{"line", 19}, {"character", 10}}}},
          {{"label", "2.2 s"}},
          {{"label", "Convoy"}, {"position", {{"line", 20}, {"character", 12}}}},
          {{"label", "2.2 s"}},
          {{"label", "\"Red Leader\""}},
          {{"label", "5.0 s"}},
          {{"label", "\"The convoy refuels at dawn.\""}}}},
        {"the outline", "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}},
         {{{"name", "setup"}},
          {{"name", "object 0: Red Leader"}, {"detail", "X-Wing"}, {"range", {{"start", {{"line", 4}}}, {"end", {{"line", 8}}}}}},
          {{"name", "object 1: Convoy"}},
          {{"name", "page 1"},
           {"children", {{{"name", "#0 0 header 1"}}, {{"name", "#1 40 a_id 1"}, {"detail", "2.2 s, Convoy"}},
                         {{"name", "#2 40 a_tag 0 10 20"}}, {{"name", "#3 91 main 2"}}, {{"name", "#4 182 end_cmds"}, {"detail", "10.0 s"}}}}},
          {{"name", "tag 0"}, {"detail", "Red Leader"}},
          {{"name", "text 1"}},
          {{"name", "text 2"}}}},
        {"no quick fix where nothing is wrong", "textDocument/codeAction",
         {{"textDocument", {{"uri", uri}}}, {"range", span(20, 0, 5)}, {"context", {{"diagnostics", json::array()}, {"only", {"quickfix"}}}}},
         json::array()},
    };
    return cases;
}

// Gtest makes a new fixture object for each test, so each one gets a server of its own, and no
// document or id carries over from one test to the next.
class lsp_server : public ::testing::Test {
protected:
    // The handshake is left to the tests, which call `start` themselves, because one of them has
    // to send a request before it.
    client editor{DREVOLT_LSP};
};

// The handshake, one opening and then the whole table of requests, one after another against the
// same server.
TEST_F(lsp_server, AnswersEachRequestOverASmallSource) {
    const json init = editor.start();
    ASSERT_TRUE(matches({{"result", {{"capabilities", {{"positionEncoding", "utf-16"}, {"textDocumentSync", {{"change", 2}}},
                                                        {"hoverProvider", true}}}}}},
                        init));
    editor.open(uri, raid);
    // Establishes that `raid` gives no diagnostics at all. The case that expects no quick fix
    // rests on that, and so do the later tests that bring in one fault at a time.
    EXPECT_TRUE(matches({{"uri", uri}, {"version", 1}, {"diagnostics", json::array()}}, editor.diagnostics(uri)));
    int id = 1;
    for (const auto& c : request_cases()) {
        SCOPED_TRACE(c.what);
        editor.request(id, c.method, c.params);
        // The id moves on only after the answer to it was fetched, so request and answer carry the
        // same number.
        const json reply = editor.answer(id++);
        // A null result still counts as present, while an error answer has no `result` and stops
        // the test here, before the const `reply` is indexed with a missing key.
        ASSERT_TRUE(reply.contains("result")) << reply.dump();
        EXPECT_TRUE(matches(c.expected, reply["result"]));
    }
}

// Each completion: labels that must be offered, in the order given, and one that must not.
struct completion_case {
    const char* what;
    int line, character;
    std::vector<std::string> offered;
    std::string not_offered;
};

// Completion is asked on the unchanged text first, then on a line left half typed, where the
// numbers missing from it come from the lines below.
TEST_F(lsp_server, CompletesKeysNamesAndRecordsWhereTheCursorStands) {
    editor.start();
    editor.open(uri, raid);
    const completion_case cases[] = {
        {"the keys of a command block", 24, 0, {"header", "a_id", "end_cmds", ":ecommands"}, "name"},
        {"the keys of an object block", 13, 0, {"name", "type", "coords1", ":eobject"}, "a_id"},
        {"object types", 12, 5, {"xwing", "tie fighter", "death star"}, "friend"},
        {"reactions", 13, 9, {"default", "friend", "foe"}, "xwing"},
        {"the objects a box may name", 20, 11, {"0", "1"}, "2"},
        {"the texts a header may name", 19, 9, {"1", "2"}, "0"},
    };
    int id = 1;
    // The cursor stands at the start of a line for keys and right after the "=" for values: column
    // 5 follows "type=" and column 9 follows "reaction=". Objects count from 0 and texts from 1,
    // so with two of each, "2" is no object and "0" is no text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.request(id, "textDocument/completion", at(c.line, c.character));
        const json reply = editor.answer(id++);
        // The result has to be a plain array of items. An assertion rather than an expectation,
        // since the loop below walks it.
        ASSERT_TRUE(reply.contains("result") && reply["result"].is_array()) << reply.dump();
        std::vector<std::string> labels;
        for (const auto& item : reply["result"]) labels.push_back(item["label"]);
        // Each search starts where the previous label was found, so other labels may stand between
        // the wanted ones but the order must hold. Once a label is missing, `from` stays at the
        // end and the labels after it are reported as well.
        auto from = labels.begin();
        for (const auto& want : c.offered) {
            from = std::find(from, labels.end(), want);
            EXPECT_NE(from, labels.end()) << want << " not offered in order";
        }
        EXPECT_EQ(std::find(labels.begin(), labels.end(), c.not_offered), labels.end()) << c.not_offered;
    }
    // An object number offered says what it names.
    editor.request(id, "textDocument/completion", at(20, 11));
    // The lists are compared as arrays, so exactly two objects may be offered here, in the order
    // of their numbers.
    EXPECT_TRUE(matches({{"result", {{{"label", "0"}, {"detail", "Red Leader"}}, {{"label", "1"}, {"detail", "Convoy"}}}}},
                        editor.answer(id++)));
    // Right after the time, before any digit, on a line that takes its missing numbers from the
    // lines below, the tag section's among them: the tags all the same.
    editor.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                             {"contentChanges", {{{"range", span(23, 0, 12)}, {"text", "b_tag=182 "}}}}});
    // Its own diagnostics first, the first saying once that the lines below lend it numbers.
    EXPECT_TRUE(matches({{"version", 1}}, editor.diagnostics(uri)));
    // Diagnostics come in the order they were sent: those of version 1, from the opening, had to
    // be fetched before these of the changed text.
    const json told = editor.diagnostics(uri)["diagnostics"];
    // Stops the test before `told[0]` and `told[1]` are read from a shorter list.
    ASSERT_GE(told.size(), 3u) << told.dump();
    // Only the first entry is compared, wrapped in an array of its own, because the full list is
    // longer and `matches` wants equal lengths. The expected message breaks off early and matches
    // as a part of the real one.
    EXPECT_TRUE(matches({{{"range", span(23, 0, 5)}, {"message", "b_tag takes a time, a tag number, X and Y; this line gives 1 number (a "
                                                               "line short of numbers takes them from the lines below"}}},
                        json::array({told[0]})));
    EXPECT_EQ(told[1]["range"]["start"]["line"], 23) << told.dump();
    // The explanation about the lines below may appear in just one diagnostic, however many others
    // follow from the same short line.
    EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const json& t) {
                  return t["message"].get<std::string>().find("from the lines below") != std::string::npos;
              }), 1);
    // The new line "b_tag=182 " is 10 characters long, so column 10 is its very end. No digit is
    // there to replace, and the edit's range must be empty, from 10 to 10: a plain insertion.
    editor.request(id, "textDocument/completion", at(23, 10));
    EXPECT_TRUE(matches({{"result", {{{"label", "0"}, {"detail", "\"Red Leader\""}, {"textEdit", {{"range", span(23, 10, 10)}}}}}}},
                        editor.answer(id)));
}

// One document is taken through versions 1 to 5, and each change builds on the text the previous
// one left, so the steps can't be reordered.
TEST_F(lsp_server, DiagnosticsFollowIncrementalChangesOfACrLfDocument) {
    editor.start();
    std::string crlf;
    // Each "\n" becomes "\r\n". The added "\r" stands behind the last column used, so the
    // positions worked out for `raid` hold here too.
    for (const char c : raid) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    editor.open(uri, crlf);
    EXPECT_TRUE(matches({{"diagnostics", json::array()}}, editor.diagnostics(uri)));
    // "a_id=40 😀 1" becomes "a_id=40 😀 7": a missing object, its number the range.
    editor.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                             {"contentChanges", {{{"range", span(20, 11, 12)}, {"text", "7"}}}}});
    // The warning (severity 2) is placed on the key a_id, columns 0 to 4, not on the number 7 that
    // was typed at column 11.
    EXPECT_TRUE(matches({{"version", 2},
                         {"diagnostics", {{{"range", span(20, 0, 4)}, {"severity", 2}, {"source", "drevolt"},
                                           {"message", "page 1: a_id boxes object 7, but the mission has 2 objects"}}}}},
                        editor.diagnostics(uri)));
    // An unknown key ends the reading: an error on the key, on the line after a CR LF.
    editor.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                             {"contentChanges", {{{"range", span(10, 0, 4)}, {"text", "nam"}}}}});
    EXPECT_TRUE(matches({{"version", 3},
                         {"diagnostics", {{{"range", span(10, 0, 3)}, {"severity", 1},
                                           {"message", "unknown key 'nam' in an object block; did you mean 'name'?"}}}}},
                        editor.diagnostics(uri)));
    // Its quick fix, on the key.
    editor.request(1, "textDocument/codeAction",
                   {{"textDocument", {{"uri", uri}}}, {"range", span(10, 1, 1)}, {"context", {{"diagnostics", json::array()}}}});
    // The cursor at column 1 is an empty range inside the key, and that is enough to be offered
    // its fix. The edit replaces the whole key, columns 0 to 3.
    EXPECT_TRUE(matches({{"result", {{{"title", "change 'nam' to 'name'"}, {"kind", "quickfix"},
                                      {"edit", {{"changes", {{uri, {{{"range", span(10, 0, 3)}, {"newText", "name"}}}}}}}}}}}},
                        editor.answer(1)));
    // A page without end_cmds: the line to add after the last command, with the document's CR LF.
    editor.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 4}}},
                   {"contentChanges", {{{"range", span(10, 0, 3)}, {"text", "name"}},
                                       {{"range", {{"start", {{"line", 23}, {"character", 0}}}, {"end", {{"line", 24}, {"character", 0}}}}},
                                        {"text", ""}}}}});
    EXPECT_TRUE(matches({{"version", 4},
                         {"diagnostics", {{{"range", span(20, 0, 4)}}, {{"range", span(23, 0, 10)}, {"message", "page 1 has no end_cmds"}}}}},
                        editor.diagnostics(uri)));
    editor.request(2, "textDocument/codeAction",
                   {{"textDocument", {{"uri", uri}}}, {"range", span(23, 0, 0)}, {"context", {{"diagnostics", json::array()}}}});
    EXPECT_TRUE(matches({{"result", {{{"title", "add 'end_cmds=182'"},
                                      {"edit", {{"changes", {{uri, {{{"range", span(23, 0, 0)}, {"newText", "end_cmds=182\r\n"}}}}}}}}}}}},
                        editor.answer(2)));
    // The whole text again: everything mended, the diagnostics gone.
    editor.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 5}}}, {"contentChanges", {{{"text", crlf}}}}});
    // A change without a range replaces the whole text, whatever the earlier edits left.
    EXPECT_TRUE(matches({{"version", 5}, {"diagnostics", json::array()}}, editor.diagnostics(uri)));
    editor.request(3, "textDocument/hover", at(20, 11));
    EXPECT_TRUE(matches({{"result", {{"range", span(20, 11, 12)}}}}, editor.answer(3)));
}

// The server beside briefedit, which writes its edits to files in a temporary folder.
using lsp_server_beside_briefedit = process_test::fixture;

// For an editor that takes a shift's edit in the answer, and for one that resolves it apart.
TEST_F(lsp_server_beside_briefedit, ShiftsAPagesLaterCommandsAsBriefeditShiftWrites) {
    std::string crlf;
    for (const char c : raid) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The client capabilities by which an editor says that it can fetch the `edit` of a code
    // action later, through codeAction/resolve.
    const json resolving = {{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", {"edit"}}}}}}}}};
    // The capabilities are given once, at `start`, so each round needs a server of its own.
    for (const bool resolves : {false, true}) {
        SCOPED_TRACE(resolves ? "resolved apart" : "in the answer");
        client editor{DREVOLT_LSP};
        EXPECT_TRUE(matches({{"result", {{"capabilities", {{"codeActionProvider", {{"resolveProvider", true}}}}}}}},
                            editor.start(resolves ? resolving : json::object())));
        editor.open(uri, crlf);
        // On main=91: a second (18 ticks) or five (91) later, or a second earlier; five earlier
        // would put it before the commands at 40.
        editor.request(1, "textDocument/codeAction",
                       {{"textDocument", {{"uri", uri}}}, {"range", span(22, 2, 2)}, {"context", {{"diagnostics", json::array()}}}});
        const json actions = editor.answer(1)["result"];
        // A shift moves the command at the cursor and those after it, the page's end included: 91
        // + 18 = 109 and 182 + 18 = 200. The commands at 40 come earlier and stay. Only the digits
        // are replaced, so the rest of each line is kept.
        const json first_edit = {{"changes", {{uri, {{{"range", span(22, 5, 7)}, {"newText", "109"}},
                                                     {{"range", span(23, 9, 12)}, {"newText", "200"}}}}}}};
        // The two branches of the conditional need one common type, which a bare braced list does
        // not have; hence the pair type of a json object's members. With resolving, the action
        // carries the URI and version it was made for instead of an edit. The lengths must agree,
        // so a fourth action, 91 ticks earlier, would fail: 91 - 91 = 0 lies before 40.
        ASSERT_TRUE(matches({{{"title", "shift page 1 from 91 on: 18 ticks later (1.0 s)"}, {"kind", "refactor.rewrite"},
                              resolves ? json::object_t::value_type{"data", {{"textDocument", {{"uri", uri}}}, {"version", 1}}}
                                       : json::object_t::value_type{"edit", first_edit}},
                             {{"title", "shift page 1 from 91 on: 91 ticks later (5.0 s)"}},
                             {{"title", "shift page 1 from 91 on: 18 ticks earlier (1.0 s)"}}},
                            actions));
        // The same shifts in ticks, in the order of the actions above; the assertion on exactly
        // three actions keeps `by[k]` within the array.
        const char* by[] = {"18", "91", "-18"};
        for (std::size_t k = 0; k < actions.size(); ++k) {
            SCOPED_TRACE(by[k]);
            // An editor that resolves actions must not get the edit up front, and one that doesn't
            // must find it in the answer, as it has no second request to get it with.
            EXPECT_EQ(actions[k].contains("edit"), !resolves);
            json action = actions[k];
            if (resolves) {
                // The action goes back exactly as it was received, `data` included. The id 2 can
                // serve for each of them because its answer is read before the next request goes
                // out.
                editor.request(2, "codeAction/resolve", actions[k]);
                action = editor.answer(2)["result"];
            }
            // Written anew for each shift, because briefedit changes the file in place and the
            // next shift must start from the original text.
            write("raid.b", crlf);
            const auto r = run(BRIEFEDIT, {"raid.b", "shift", "1", "91", by[k]});
            ASSERT_EQ(r.status, 0) << r.err;
            // The server's edits applied to the text must give exactly what briefedit wrote, line
            // endings included.
            EXPECT_EQ(lsp_test::applied(crlf, action["edit"]["changes"][uri]), read("raid.b"));
        }
        if (!resolves) continue;
        // Once the document changed, an action offered before no longer fits it.
        editor.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                 {"contentChanges", {{{"range", span(23, 9, 12)}, {"text", "183"}}}}});
        // The action still names version 1 while the document is now at version 2. Its edit would
        // put numbers worked out from 182 over the 183, so the answer must be the protocol's
        // ContentModified error, -32801.
        editor.request(3, "codeAction/resolve", actions[0]);
        EXPECT_TRUE(matches({{"error", {{"code", -32801}}}}, editor.answer(3)));
    }
}

// The second document has an error and the first has none, so a mix-up between them would show in
// the diagnostics of either.
TEST_F(lsp_server, KeepsSeveralDocumentsApartAndClearsAClosedOne) {
    editor.start();
    const std::string other = "file:///work/other.b";
    editor.open(uri, raid);
    editor.open(other, ":object_data\n:object\nnam=x\n");
    EXPECT_TRUE(matches({{"diagnostics", json::array()}}, editor.diagnostics(uri)));
    EXPECT_TRUE(matches({{"diagnostics", {{{"range", span(2, 0, 3)}, {"severity", 1}}}}}, editor.diagnostics(other)));
    editor.notify("textDocument/didClose", {{"textDocument", {{"uri", other}}}});
    // Closing a document must publish an empty list for it, or the editor would go on showing the
    // old error.
    EXPECT_TRUE(matches({{"diagnostics", json::array()}}, editor.diagnostics(other)));
    editor.request(1, "textDocument/hover", {{"textDocument", {{"uri", other}}}, {"position", {{"line", 0}, {"character", 0}}}});
    // A document that was closed is unknown to the server, and naming it is a fault in the params
    // (-32602), not an empty hover.
    EXPECT_TRUE(matches({{"error", {{"code", -32602}}}}, editor.answer(1)));
    editor.request(2, "textDocument/hover", at(20, 11));
    EXPECT_TRUE(matches({{"result", {{"contents", {{"value", "object 1"}}}}}}, editor.answer(2)));
}

// The broken messages go from the framing inwards: first the header, then the JSON, the message,
// the method and at last the params.
TEST_F(lsp_server, SkipsBrokenMessagesAndAnswersTheNextOnes) {
    editor.start();
    // A header with no Content-Length, one whose length is no number, a body that is no JSON,
    // JSON that is no message: each skipped or answered, and the request behind them answered.
    editor.send_raw("Content-Lenght: 5\r\n\r\nhello");
    // Without a length nothing tells the server where the message before ended, so its "hello"
    // runs straight into this header line. The check of the error output below still expects this
    // header to be recognised and reported for its length.
    editor.send_raw("Content-Length: five\r\n\r\n");
    editor.send_raw(lsp::framed("{\"jsonrpc\": \"2.0\", \"id\": 9, \"method\""));
    // The body breaks off in the middle, so its id 9 can't be relied on and the parse error goes
    // out with a null id. That is why the answer is taken with `next` and not looked up by its id.
    EXPECT_TRUE(matches({{"id", nullptr}, {"error", {{"code", -32700}}}}, *editor.next()));
    editor.send_raw(lsp::framed("[1, 2]"));
    // Valid JSON, but an array of numbers is no request: InvalidRequest rather than a parse error.
    EXPECT_TRUE(matches({{"error", {{"code", -32600}}}}, *editor.next()));
    editor.request(1, "textDocument/unknownThing", json::object());
    EXPECT_TRUE(matches({{"id", 1}, {"error", {{"code", -32601}}}}, editor.answer(1)));
    // A notification gets no answer, even an unknown one, so the test goes straight on to the next
    // request.
    editor.notify("$/unknownNotification", json::object());
    editor.request(2, "textDocument/hover", {{"textDocument", 5}});
    EXPECT_TRUE(matches({{"id", 2}, {"error", {{"code", -32602}}}}, editor.answer(2)));
    editor.request(3, "shutdown", nullptr);
    // `matches` wants the key `result` to be there with a null in it; an answer that leaves it out
    // would fail.
    EXPECT_TRUE(matches({{"id", 3}, {"result", nullptr}}, editor.answer(3)));
    editor.notify("exit", nullptr);
    EXPECT_EQ(editor.status(), 0);
    const std::string err = editor.standard_error();
    EXPECT_NE(err.find("drevolt-lsp: skipped a message: a header without Content-Length"), std::string::npos) << err;
    EXPECT_NE(err.find("drevolt-lsp: skipped a message: a Content-Length that is not a number"), std::string::npos) << err;
}

// A line or character that is not a whole number in range (a float, a negative, one past what
// any integer holds) is the request's fault: InvalidParams at every request that takes a
// position, and a change that names one is skipped, the document kept as it was.
TEST_F(lsp_server, AnswersNumbersThatAreNotWholeOrInRangeAsInvalidParams) {
    editor.start();
    editor.open(uri, raid);
    editor.diagnostics(uri);
    const json hovered = {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 20}, {"character", 11}}}};
    editor.request(0, "textDocument/hover", hovered);
    // The hover before any bad number, kept whole, to be compared with the same hover at the end.
    // It uses id 0, so the loop can count from 1.
    const json before = editor.answer(0).at("result");
    // Each value fails in its own way: 1e30 is past any 64-bit integer, 1.5e19 fits only an
    // unsigned one, 1.5 has a fraction, 2^63 is one more than a signed 64-bit integer holds, and
    // 2^40 fits 64 bits but not 32. The last two are no numbers at all.
    const json numbers[] = {1e30, 1.5e19, 1.5, -1, std::uint64_t{1} << 63, std::int64_t{1} << 40, "3", nullptr};
    int id = 1;
    for (const json& bad : numbers) {
        SCOPED_TRACE(bad.dump());
        for (const bool in_line : {false, true}) {
            // This `at` hides the helper of the same name for the rest of the block. One of its
            // two numbers is bad and the other good, so each field is tested by itself.
            const json at = in_line ? json{{"line", bad}, {"character", 0}} : json{{"line", 20}, {"character", bad}};
            for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/definition",
                                       "textDocument/references"}) {
                SCOPED_TRACE(method);
                editor.request(id, method, {{"textDocument", {{"uri", uri}}}, {"position", at}, {"context", {{"includeDeclaration", true}}}});
                EXPECT_TRUE(matches({{"id", id}, {"error", {{"code", -32602}}}}, editor.answer(id))) << editor.answer(id).dump();
                ++id;
            }
            // The start of the range is valid here, so the refusal must come from the checking of
            // its end.
            editor.request(id, "textDocument/inlayHint", {{"textDocument", {{"uri", uri}}}, {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", at}}}});
            EXPECT_TRUE(matches({{"id", id}, {"error", {{"code", -32602}}}}, editor.answer(id)));
            ++id;
            // A notification can't be answered with an error, so the server may only skip it. If
            // one of these changes went through, an "x" would stand in the text.
            editor.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                     {"contentChanges", {{{"range", {{"start", at}, {"end", at}}}, {"text", "x"}}}}});
        }
    }
    editor.request(id, "textDocument/hover", hovered);
    // Full equality instead of `matches`, so nothing in the hover may differ. The server gets this
    // request after all 16 bad changes, so the answer shows the text they left.
    EXPECT_EQ(editor.answer(id).at("result"), before);
    editor.request(++id, "shutdown", nullptr);
    editor.answer(id);
    editor.notify("exit", nullptr);
    EXPECT_EQ(editor.status(), 0);
    EXPECT_NE(editor.standard_error().find("skipped textDocument/didChange: \"line\" must be a whole number"), std::string::npos)
        << editor.standard_error();
}

// Here it matters only that an answer comes and is a result, not what it says. The server is the
// same for all four texts, so one that breaks it also fails the requests that follow.
TEST_F(lsp_server, AnswersOnADocumentOfAnyBytes) {
    editor.start();
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 128; ++c) bytes += static_cast<char>(c);
    // The string already holds each 7-bit character three times, zero bytes and lone line ends
    // among them. The é added here is two bytes but one UTF-16 unit, the character after it four
    // bytes and two units, so byte and unit offsets drift apart.
    bytes += ":object_data\r\n:object\r\nname=\xC3\xA9\xF0\x9F\x98\x80\r\n\x1A:eobject\n";
    // The other texts break off after "a_id=" with three blocks still open, have an odd number of
    // ^ marks, or consist of nothing but mixed line ends.
    const std::string texts[] = {bytes, ":page_data\n:page\n:commands\na_id=", ":text_data\ntext=^^^\n\n\n", "\r\r\r\n\n"};
    int id = 1;
    for (const auto& text : texts) {
        // The same URI is opened again for each text, with no close in between.
        editor.open(uri, text);
        EXPECT_TRUE(editor.diagnostics(uri).contains("diagnostics"));
        for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/definition", "textDocument/references"})
            for (const int line : {0, 1, 2, 3, 7, 100})
                for (const int character : {0, 1, 5, 400}) {
                    // Many of these positions lie past the end of the line or of the document.
                    // They are whole numbers in range, so unlike a float or a negative one they
                    // must get a result, not an error.
                    json params = at(line, character);
                    // Only the references request has a use for the context; the other methods get
                    // it as an extra key.
                    params["context"] = {{"includeDeclaration", true}};
                    editor.request(id, method, params);
                    EXPECT_TRUE(editor.answer(id++).contains("result")) << method << " " << line << ":" << character;
                }
        for (const char* method : {"textDocument/documentSymbol", "textDocument/inlayHint", "textDocument/codeAction"}) {
            editor.request(id, method, in_lines(0, 1000));
            EXPECT_TRUE(editor.answer(id++).contains("result")) << method;
        }
    }
}

TEST_F(lsp_server, AnswersACancelledRequestAsCancelled) {
    editor.start();
    editor.open(uri, raid);
    // The request and its cancellation arrive together, before the server looks at either.
    editor.send_raw(lsp::framed(json({{"jsonrpc", "2.0"}, {"id", 7}, {"method", "textDocument/hover"}, {"params", at(20, 11)}}).dump()) +
                    lsp::framed(json({{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 7}}}}).dump()));
    // Both messages went out in one write, so the cancellation is there by the time the server
    // takes up the request. The request is still answered, with RequestCancelled (-32800), so that
    // the editor isn't left waiting for id 7.
    EXPECT_TRUE(matches({{"id", 7}, {"error", {{"code", -32800}}}}, editor.answer(7)));
    editor.request(8, "textDocument/hover", at(20, 11));
    EXPECT_TRUE(editor.answer(8).contains("result"));
}

TEST_F(lsp_server, RefusesRequestsBeforeInitializeAndAfterShutdown) {
    editor.request(1, "textDocument/hover", at(0, 0));
    // Before the handshake the answer is ServerNotInitialized (-32002), and the refusal must not
    // spoil the `start` that follows.
    EXPECT_TRUE(matches({{"error", {{"code", -32002}}}}, editor.answer(1)));
    editor.start();
    editor.request(2, "shutdown", nullptr);
    editor.answer(2);
    editor.request(3, "textDocument/hover", at(0, 0));
    // After shutdown a request is invalid (-32600), but the process keeps running and answering
    // until the exit notification.
    EXPECT_TRUE(matches({{"error", {{"code", -32600}}}}, editor.answer(3)));
    editor.notify("exit", nullptr);
    EXPECT_EQ(editor.status(), 0);
}

// Both ways of ending need a server of their own, so this is a plain test without the fixture, and
// each block starts and drops its client.
TEST(lsp_server_exit, IsStatusOneWithoutAShutdownFirst) {
    {
        client editor{DREVOLT_LSP};
        editor.start();
        editor.notify("exit", nullptr);
        EXPECT_EQ(editor.status(), 1);
    }
    {
        client editor{DREVOLT_LSP};
        editor.start();
        // The end of the input with no exit message must also end the process, or a server would
        // be left behind when its editor dies. Without a shutdown before it, the status is 1 as
        // well.
        editor.close_input();  // the editor went away
        EXPECT_EQ(editor.status(), 1);
    }
}

}  // namespace

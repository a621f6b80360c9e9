// The language server's core in memory: the framing, positions in UTF-16 code units, the way
// from the source as read back to a CR LF document, the quick fixes of the diagnostics, the
// shifts of a page's commands and the places the studio and the editor show each other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "edit/edit.h"
#include "lsp/features.h"
#include "lsp/message_reader.h"
#include "lsp/server.h"
#include "tests/lsp_client.h"
#include "tests/lsp_frames.h"

namespace {

using lsp::json;

TEST(lsp_message_reader, GathersMessagesFromBytesInAnyPieces) {
    const std::string stream = lsp::framed("{\"a\":1}") + "content-length:  3 \r\nContent-Type: x\r\n\r\n[1]" + lsp::framed("");
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, stream.size()}) {
        lsp::message_reader reader;
        std::vector<std::string> bodies;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            for (const auto& f : reader.feed(std::string_view(stream).substr(at, piece))) {
                EXPECT_EQ(f.broken, "");
                bodies.push_back(f.body);
            }
        EXPECT_EQ(bodies, (std::vector<std::string>{"{\"a\":1}", "[1]", ""})) << "in pieces of " << piece;
    }
}

TEST(lsp_message_reader, SkipsABrokenHeaderAndReadsOnFromTheNext) {
    struct broken_case {
        std::string bytes, told;
    };
    const broken_case cases[] = {
        {"Content-Lenght: 5\r\n\r\nhello", "a header without Content-Length"},
        {"Content-Length: 5x\r\n\r\n", "a Content-Length that is not a number"},
        {"Content-Length: -1\r\n\r\n", "a Content-Length that is not a number"},
        {"no colon here\r\n\r\n", "a header line without ':'"},
        {"Content-Length: 99999999999\r\n\r\n", "a body of 99999999999 bytes, more than a message may hold"},
        {std::string(lsp::header_limit + 10, 'x'), "a header longer than 65536 bytes"},
    };
    // The next message comes in one read, or in two split inside its Content-Length.
    const std::string next_frame = lsp::framed("{}");
    for (const auto& c : cases)
        for (const std::size_t split : {next_frame.size(), std::size_t{10}}) {
            lsp::message_reader reader;
            const auto frames = reader.feed(c.bytes);
            ASSERT_EQ(frames.size(), 1u) << c.told;
            EXPECT_EQ(frames[0].broken, c.told);
            if (c.told.starts_with("a body of")) break;  // its body is passed over, not searched
            auto next = reader.feed(std::string_view(next_frame).substr(0, split));
            for (auto& f : reader.feed(std::string_view(next_frame).substr(split))) next.push_back(std::move(f));
            ASSERT_EQ(next.size(), 1u) << c.told << ", split at " << split;
            EXPECT_EQ(next[0].body, "{}") << c.told << ", split at " << split;
        }
}

TEST(lsp_document, CountsCharactersInUtf16UnitsOnLinesOfEveryEnding) {
    // "é" is two bytes and one unit, "😀" four bytes and two units; lines end in LF, CR LF and CR.
    const lsp::document d("a\xC3\xA9" "b\r\n\xF0\x9F\x98\x80x\rlast\n");
    struct place {
        std::size_t line, character, offset;
    };
    const place places[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 3}, {0, 3, 4}, {1, 0, 6}, {1, 2, 10}, {1, 3, 11},
                            {2, 0, 12}, {2, 4, 16}, {3, 0, 17}};
    for (const auto& p : places) {
        EXPECT_EQ(d.offset_of({p.line, p.character}), p.offset) << p.line << ":" << p.character;
        const auto back = d.position_of(p.offset);
        EXPECT_EQ(back.line, p.line) << p.offset;
        EXPECT_EQ(back.character, p.character) << p.offset;
    }
    EXPECT_EQ(d.offset_of({0, 99}), 4u);   // past the line's end: its end, before the CR LF
    EXPECT_EQ(d.offset_of({9, 0}), d.text().size());
}

TEST(lsp_document, AppliesIncrementalChangesAcrossLines) {
    lsp::document d("one\ntwo\nthree\n");
    d.replace({{0, 1}, {2, 2}}, "X\nY");
    EXPECT_EQ(d.text(), "oX\nYree\n");
    EXPECT_EQ(d.position_of(d.text().size()).line, 2u);
    d.replace({{5, 0}, {9, 9}}, "!");  // past the end: appended
    EXPECT_EQ(d.text(), "oX\nYree\n!");
}

TEST(lsp_document, GivesTheEditsToANewTextWithNumbersReplacedWhole) {
    struct edits_case {
        const char* what;
        std::string was, now;
        json edits;
    };
    const auto edit = [](int line, int from, int to, const char* text) {
        return json{{"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
                    {"newText", text}};
    };
    const edits_case cases[] = {
        {"nothing changed", "a=40\n", "a=40\n", json::array()},
        {"numbers on two lines, one longer", "a=40 1\nb=91\n", "a=58 1\nb=109\n",
         json::array({edit(0, 2, 4, "58"), edit(1, 2, 4, "109")})},
        {"digits alike at either end", "x=400 7\n", "x=410 7\n", json::array({edit(0, 2, 5, "410")})},
        {"a number grown at the end of the text", "t=40", "t=405", json::array({edit(0, 2, 4, "405")})},
        {"a number and its sign", "p=-120 52 -1\n", "p=7 52 -2\n", json::array({edit(0, 2, 6, "7"), edit(0, 10, 12, "-2")})},
        {"after characters of two units and one, on CR LF lines", "\xF0\x9F\x98\x80\xC3\xA9=40\r\nz=1\r\n",
         "\xF0\x9F\x98\x80\xC3\xA9=58\r\nz=2\r\n", json::array({edit(0, 4, 6, "58"), edit(1, 2, 3, "2")})},
        {"words: one change where the texts part", "tag=Red\nx=1\n", "tag=Blue\nx=1\n", json::array({edit(0, 4, 7, "Blue")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json edits = json::array();
        for (const auto& e : lsp::document(c.was).edits_to(c.now))
            edits.push_back({{"range", {{"start", lsp::to_json(e.range.start)}, {"end", lsp::to_json(e.range.end)}}},
                             {"newText", e.text}});
        EXPECT_EQ(edits, c.edits);
        EXPECT_EQ(lsp_test::applied(c.was, edits), c.now);
    }
}

// A document open on the source, as the server keeps it.
lsp::open_document opened(std::string text) { return {"file:///x.b", lsp::document(std::move(text)), 1}; }

TEST(lsp_analysis, MapsTheSourceAsReadBackToACrLfDocument) {
    auto d = opened(":object_data\r\n:object\r\nnam=x\r\n\x1A:efile\r\n");
    const auto& a = d.current();
    ASSERT_FALSE(a.whole);
    ASSERT_FALSE(a.checked.diagnostics.empty());
    // The error stands on the key of the third line, in the source as read and in the document.
    EXPECT_EQ(a.checked.diagnostics[0].offset, 21u);
    EXPECT_EQ(a.to_document(21), 23u);
    EXPECT_EQ(a.from_document(23), 21u);
    EXPECT_EQ(a.to_document_after(12), 12u);  // an insertion at a line's end goes before its CR
    EXPECT_EQ(d.range(21, 3), json({{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 3}}}}));
    // After byte 26 nothing is read: every place there is the end of the source as read.
    EXPECT_EQ(a.from_document(d.text.text().size()), a.read->text.size());
}

TEST(lsp_code_actions, OfferEachFixOfADiagnosticInTheRangeWithTheDocumentsLineEnds) {
    auto d = opened(":page_data\r\n:page\r\n:commands\r\nheader=0 1\r\n:ecommands\r\n");
    auto found = std::make_shared<lsp::analysis>(std::make_shared<const std::string>(d.text.text()));
    found->checked.diagnostics = {
        {assembler::severity::warning, 27, "no end", 0, 0, "", assembler::source_fix{38, 0, "  end_cmds=400\n", "add 'end_cmds=400'"}},
        {assembler::severity::warning, 0, "no fix", 0, 0, "", std::nullopt},
    };
    d.use(found);
    const json asked = {{"textDocument", {{"uri", d.uri}}},
                        {"range", {{"start", {{"line", 3}, {"character", 0}}}, {"end", {{"line", 3}, {"character", 2}}}}},
                        {"context", {{"only", {"quickfix"}}}}};
    const json actions = lsp::code_actions(d, asked);
    ASSERT_EQ(actions.size(), 1u) << actions.dump();
    EXPECT_EQ(actions[0]["title"], "add 'end_cmds=400'");
    EXPECT_EQ(actions[0]["kind"], "quickfix");
    const json edit = actions[0]["edit"]["changes"][d.uri][0];
    EXPECT_EQ(edit["newText"], "  end_cmds=400\r\n");
    EXPECT_EQ(edit["range"]["start"], json({{"line", 4}, {"character", 0}}));
    const json elsewhere = {{"textDocument", {{"uri", d.uri}}},
                            {"range", {{"start", {{"line", 0}, {"character", 3}}}, {"end", {{"line", 0}, {"character", 4}}}}}};
    EXPECT_TRUE(lsp::code_actions(d, elsewhere).empty());
}

TEST(lsp_code_actions, ShiftThePagesCommandsFromTheTimeOfTheCommandOnTheLineAsTheEditCoreDoes) {
    const std::string source =
        ":page_data\r\n:page\r\n:commands\r\n"
        "  center=0 0 0\r\n"     // 3
        "  zoom=40 48 48\r\n"    // 4
        "  center=40 10 10\r\n"  // 5
        "  end_cmds=91\r\n"      // 6
        ":ecommands\r\n:epage\r\n:epage_data\r\n";
    struct shift_case {
        int line;
        long from;
        std::vector<long> by;  // the shifts offered, in order: later before earlier
    };
    // 18 ticks is a second, 91 five; a shift is offered only where the edit core makes it.
    const shift_case cases[] = {
        {3, 0, {18, 91}},        // nothing goes below 0
        {4, 40, {18, 91, -18}},  // the first command at 40 may not go below 0
        {6, 91, {18, 91, -18}},  // nor end_cmds before the commands at 40
        {7, 0, {}},              // :ecommands
        {0, 0, {}},
    };
    auto d = opened(source);
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        const json at = {{"start", {{"line", c.line}, {"character", 3}}}, {"end", {{"line", c.line}, {"character", 3}}}};
        const json actions = lsp::code_actions(d, {{"textDocument", {{"uri", d.uri}}}, {"range", at}});
        ASSERT_EQ(actions.size(), c.by.size()) << actions.dump();
        for (std::size_t k = 0; k < c.by.size(); ++k) {
            const long by = c.by[k];
            EXPECT_EQ(actions[k]["kind"], "refactor.rewrite");
            EXPECT_EQ(actions[k]["title"], "shift page 1 from " + std::to_string(c.from) + " on: " + std::to_string(std::abs(by)) +
                                               " ticks " + (by > 0 ? "later" : "earlier") + (std::abs(by) == 18 ? " (1.0 s)" : " (5.0 s)"));
            const auto shifted = edit::apply(source, edit::shift_commands{1, c.from, by});
            ASSERT_TRUE(std::holds_alternative<edit::edited>(shifted));
            EXPECT_EQ(lsp_test::applied(source, actions[k]["edit"]["changes"][d.uri]), std::get<edit::edited>(shifted).source);
        }
    }
    // Only the numbers that move change, and the CR LF lines stay.
    const json at4 = {{"start", {{"line", 4}, {"character", 0}}}, {"end", {{"line", 4}, {"character", 0}}}};
    const json later = lsp::code_actions(d, {{"textDocument", {{"uri", d.uri}}}, {"range", at4}})[0]["edit"]["changes"][d.uri];
    EXPECT_EQ(later.size(), 3u);
    EXPECT_EQ(lsp_test::applied(source, later),
              ":page_data\r\n:page\r\n:commands\r\n  center=0 0 0\r\n  zoom=58 48 48\r\n  center=58 10 10\r\n"
              "  end_cmds=109\r\n:ecommands\r\n:epage\r\n:epage_data\r\n");
    // An editor that asks for quick fixes alone gets no shift.
    EXPECT_TRUE(lsp::code_actions(d, {{"textDocument", {{"uri", d.uri}}}, {"range", at4}, {"context", {{"only", {"quickfix"}}}}})
                    .empty());
    EXPECT_EQ(lsp::code_actions(d, {{"textDocument", {{"uri", d.uri}}}, {"range", at4}, {"context", {{"only", {"refactor"}}}}})
                  .size(),
              3u);
}

TEST(lsp_code_actions, LeaveTheShiftsEditToResolveWhereTheEditorResolvesAndOnALargeDocument) {
    const std::string source =
        ":page_data\n:page\n:commands\n  zoom=40 48 48\n  center=40 10 10\n  end_cmds=91\n:ecommands\n:epage\n:epage_data\n";
    auto d = opened(source);
    const json asked = {{"textDocument", {{"uri", d.uri}}},
                        {"range", {{"start", {{"line", 3}, {"character", 3}}}, {"end", {{"line", 3}, {"character", 3}}}}}};
    struct terms_case {
        const char* what;
        lsp::action_terms terms;
        std::vector<long> by;  // the shifts offered, each with its data and no edit
    };
    // On a large document the edit core is not asked, so five seconds earlier is offered too.
    const terms_case cases[] = {
        {"an editor that resolves, on a small document", {true}, {18, 91, -18}},
        {"an editor that resolves, on a large document", {true, 10}, {18, 91, -18, -91}},
        {"an editor that does not, on a large document", {false, 10}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json actions = lsp::code_actions(d, asked, c.terms);
        ASSERT_EQ(actions.size(), c.by.size()) << actions.dump();
        for (std::size_t k = 0; k < c.by.size(); ++k) {
            EXPECT_FALSE(actions[k].contains("edit"));
            EXPECT_EQ(actions[k]["data"], json({{"textDocument", {{"uri", d.uri}}}, {"version", 1},
                                                {"shift", {{"page", 1}, {"from", 40}, {"by", c.by[k]}}}}));
            const auto shifted = edit::apply(source, edit::shift_commands{1, 40, c.by[k]});
            if (const auto* why = std::get_if<edit::refusal>(&shifted)) {
                // Offered before the edit core was asked: resolving says why it refuses.
                try {
                    lsp::resolve_code_action(d, actions[k], c.terms);
                    ADD_FAILURE() << "a refused shift resolved";
                } catch (const lsp::refused_action& e) {
                    EXPECT_EQ(e.what(), why->reason);
                }
                continue;
            }
            const json resolved = lsp::resolve_code_action(d, actions[k], c.terms);
            EXPECT_EQ(resolved["title"], actions[k]["title"]);
            EXPECT_EQ(lsp_test::applied(source, resolved["edit"]["changes"][d.uri]), std::get<edit::edited>(shifted).source);
        }
    }
    // After a change the action no longer fits the document.
    const json action = lsp::code_actions(d, asked, {true})[0];
    d.version = 2;
    EXPECT_THROW(lsp::resolve_code_action(d, action), lsp::outdated_action);
}

using lsp_test::message;
using lsp_test::opening;

// The URIs whose diagnostics the replies publish, and the ids they answer.
std::vector<std::string> said(const lsp::replies& r) {
    std::vector<std::string> what;
    for (const auto& body : r.bodies) {
        const json m = json::parse(body);
        what.push_back(m.contains("id") ? "answer " + m["id"].dump() : "diagnostics " + m["params"]["uri"].get<std::string>());
    }
    return what;
}

TEST(lsp_hover, ShowsATextsLinesInThePanelItsCommandShowsItIn) {
    auto d = opened(":briefing_setup\nmap_bot=120, 100, 0\n:ebriefing_setup\n:page_data\n:page\n:commands\n"
                    "center=0 0 0\nmain=0 1\nend_cmds=10\n:ecommands\n:epage\n:epage_data\n:text_data\n"
                    "text=The convoy ^refuels^ at dawn.\n\n:etext_data\n");
    const json at = {{"textDocument", {{"uri", d.uri}}}, {"position", {{"line", 7}, {"character", 7}}}};
    // map_bot's X of 120 leaves 80 pixels across: 20 columns.
    EXPECT_EQ(lsp::hover(d, at)["contents"]["value"],
              "text 1: \"The convoy ^refuels^ at dawn.\"\n27 characters\n"
              "on page 1 (a map page), in the main panel of 20 columns and 12 lines:\n  The convoy refuels\n  at dawn.\n"
              "defined at line 14");
}

// A zoom, a centre and a tag's point say what the screen shows at their moment, a tag command
// what it replaces; a text ending on its closing caret keeps a line end, shown as one.
TEST(lsp_hover, TellsWhatTheScreenShowsOfAPointAndAZoomAndShowsAKeptLineEndAsOne) {
    auto d = opened(":page_data\n:page\n:commands\ncenter=0 100 0\nzoom=0 64 32\na_tag=5 0 3000 0\nmain=5 1\n"
                    "a_tag=8 1 0 0\nend_cmds=10\n:ecommands\n:epage\n:epage_data\n:tag_data\ntag=Far\ntag=Near\n:etag_data\n"
                    ":text_data\n"
                    "text=Hold at the ^jump point^\n\n:etext_data\n");
    const auto hover_at = [&](int line, int character) {
        return lsp::hover(d, {{"textDocument", {{"uri", d.uri}}}, {"position", {{"line", line}, {"character", character}}}})
            ["contents"]["value"];
    };
    // 64 / 1024 of a pixel a unit: 320 pixels are 5120 units, from 100 - 2560 to 100 + 2544.
    EXPECT_EQ(hover_at(4, 7), "zoom X 64: the screen's 320 pixels across show 5120 map units\n"
                              "on page 1 at 0 ticks (0.0 s), the screen shows X -2460 to 2644 and Y -3168 to 3200");
    EXPECT_EQ(hover_at(3, 9), "the point 100, 0 on page 1 at 0 ticks (0.0 s): the screen's middle from then on\n"
                              "the screen shows X -2460 to 2644 and Y -3168 to 3200");
    EXPECT_EQ(hover_at(5, 11), "the point 3000, 0 on page 1 at 5 ticks (0.3 s): off the screen at this moment's zoom (it "
                               "would stand at pixel 341, 100)\nthe screen shows X -2460 to 2644 and Y -3168 to 3200");
    EXPECT_NE(hover_at(7, 2).get<std::string>().find("\ntag slot a on page 1 at 8 ticks (0.4 s) shows tag 0 from line 6, which this replaces"),
              std::string::npos) << hover_at(7, 2);
    const json outline = lsp::document_symbols(d, json::object());
    EXPECT_EQ(outline.back()["detail"], "\"Hold at the jump point\u21b5\"");
}

// A server whose analyses of large documents, and the edit core's edits of them, wait at a gate
// the test opens and closes.
class gated_server : public ::testing::Test {
protected:
    std::mutex lock;
    std::condition_variable turned;
    bool open = false;
    std::atomic<int> woken{0};
    lsp::server server{options()};
    const std::string large_text = ":object_data\n" + std::string(2000, '\n') + ":object\nnam=x\n";

    lsp::server_options options() {
        lsp::server_options o;
        o.background_from = 1000;
        o.analyse = [this](std::shared_ptr<const std::string> text, std::stop_token stop) {
            if (text->size() >= 1000) {
                std::unique_lock hold(lock);
                turned.wait(hold, [this] { return open; });
            }
            return lsp::analyse(std::move(text), stop);
        };
        o.wake = [this] { ++woken; };
        o.edits = [this](std::string_view text, const edit::any_edit& e) {
            if (text.size() >= 1000) {
                std::unique_lock hold(lock);
                turned.wait(hold, [this] { return open; });
            }
            return edit::apply(text, e);
        };
        return o;
    }
    void SetUp() override { server.handle({message("initialize", initialize_params(), 0)}); }
    virtual json initialize_params() { return json::object(); }
    void TearDown() override {
        open_gate();
        server.finish();
    }
    // Lets the analyses and edits through and, when an analysis is held, waits until one more is
    // ready.
    void open_gate(bool analysis_held = true) {
        const int before = woken;
        {
            const std::lock_guard hold(lock);
            if (open) return;
            open = true;
        }
        turned.notify_all();
        for (int k = 0; analysis_held && k < 1000 && woken == before; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void close_gate() {
        const std::lock_guard hold(lock);
        open = false;
    }
    // handle(), bounded: a server that waits for the gate fails instead of hanging.
    lsp::replies handled(std::vector<lsp::frame> batch) {
        auto h = std::async(std::launch::async, [&] { return server.handle(batch); });
        if (h.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            open_gate();
            ADD_FAILURE() << "the large document's analysis held up the server";
        }
        return h.get();
    }
    static lsp::frame hover(const std::string& uri, int id) {
        return message("textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}, id);
    }
};

TEST_F(gated_server, AnswersOnOneDocumentWhileALargeOnesAnalysisRuns) {
    EXPECT_EQ(said(handled({opening("file:///large.b", large_text)})), std::vector<std::string>{});
    EXPECT_EQ(said(handled({opening("file:///small.b", ":setup\n"), hover("file:///small.b", 1)})),
              (std::vector<std::string>{"answer 1", "diagnostics file:///small.b"}));
    EXPECT_EQ(woken, 0);
    open_gate();
    ASSERT_EQ(woken, 1);
    EXPECT_EQ(said(server.handle({})), std::vector<std::string>{"diagnostics file:///large.b"});
}

TEST_F(gated_server, RequestsOnADocumentUnderAnalysisWaitAndMayBeCancelledOrOutdated) {
    const std::string large = "file:///large.b";
    handled({opening(large, large_text)});
    EXPECT_EQ(said(handled({hover(large, 1), hover(large, 2), hover(large, 3)})), std::vector<std::string>{});
    // Cancelled while waiting: answered as cancelled at once.
    const auto cancel = message("$/cancelRequest", {{"id", 2}});
    const auto cancelled = handled({cancel});
    ASSERT_EQ(said(cancelled), std::vector<std::string>{"answer 2"});
    EXPECT_EQ(json::parse(cancelled.bodies[0])["error"]["code"], -32800);
    open_gate();
    EXPECT_EQ(said(server.handle({})), (std::vector<std::string>{"answer 1", "answer 3", "diagnostics file:///large.b"}));
    // A change while a request waits answers it as outdated: it asked about the old text.
    close_gate();
    handled({message("textDocument/didChange", {{"textDocument", {{"uri", large}, {"version", 2}}},
                                                {"contentChanges", {{{"text", large_text + "\n"}}}}})});
    EXPECT_EQ(said(handled({hover(large, 4)})), std::vector<std::string>{});
    const auto outdated = handled({message("textDocument/didChange", {{"textDocument", {{"uri", large}, {"version", 3}}},
                                                                      {"contentChanges", {{{"text", large_text}}}}})});
    ASSERT_EQ(said(outdated), std::vector<std::string>{"answer 4"});
    EXPECT_EQ(json::parse(outdated.bodies[0])["error"]["code"], -32801);
}

// The code actions on a large document's command line, its analysis done and the edit core held
// at the gate: answered at once, for an editor that resolves their edits apart (the shifts
// offered, to be decided on resolve) and for one that does not (no shifts).
const std::string large_commands =
    ":page_data\n:page\n:commands\nzoom=40 48 48\nend_cmds=91\n:ecommands\n:epage\n:epage_data\n" + std::string(2000, '\n');

lsp::frame code_action_on_zoom(const std::string& uri, int id) {
    const json at = {{"line", 3}, {"character", 1}};
    return message("textDocument/codeAction", {{"textDocument", {{"uri", uri}}}, {"range", {{"start", at}, {"end", at}}}}, id);
}

json answer_of(const lsp::replies& r) {
    for (const auto& body : r.bodies)
        if (const json m = json::parse(body); m.contains("id")) return m;
    return nullptr;
}

class gated_code_actions : public gated_server {
protected:
    // The code actions on the zoom line of the large document, once analysed, with the gate
    // closed.
    json large_code_actions() {
        handled({opening("file:///large.b", large_commands)});
        open_gate();
        server.handle({});
        close_gate();
        json answer = answer_of(handled({code_action_on_zoom("file:///large.b", 1)}));
        open_gate(false);
        return answer;
    }
};

TEST_F(gated_code_actions, ListALargeDocumentsActionsWithoutTheEditCore) {
    const json answer = large_code_actions();
    EXPECT_EQ(answer["result"], json::array()) << answer.dump();
}

class gated_code_actions_resolved : public gated_code_actions {
protected:
    json initialize_params() override {
        return {{"capabilities", {{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", {"edit"}}}}}}}}}}};
    }
};

TEST_F(gated_code_actions_resolved, ListALargeDocumentsShiftsWithoutTheEditCoreAndResolveOneWithIt) {
    const json answer = large_code_actions();
    ASSERT_EQ(answer["result"].size(), 4u) << answer.dump();
    EXPECT_FALSE(answer["result"][0].contains("edit"));
    const json refused = answer_of(server.handle({message("codeAction/resolve", answer["result"][3], 2)}));
    EXPECT_EQ(refused["error"]["code"], -32803);
    EXPECT_EQ(refused["error"]["message"], "page 1: command 0 at 40 would move to -51, outside 0 to 65535") << refused.dump();
}

// Typing into large documents, through an analyser that counts the analyses running: each held
// until it is superseded (then it lingers at its "next check" a little before it stops) or the
// test lets it end. A document has one analysis at a time, at most two run across documents,
// every analysis superseded stops, and the diagnostics published are of each latest version.
TEST(lsp_analyses, OnePerDocumentTwoAtOnceTheSupersededStopped) {
    constexpr std::size_t documents = 4, changes = 6, base = 1600;
    std::mutex lock;
    std::condition_variable moved;
    std::vector<int> running(documents, 0);
    int total = 0, most = 0, most_on_one = 0, superseded = 0, started = 0;
    bool released = false;
    lsp::server_options o;
    o.background_from = 1000;
    o.analyses_at_once = 2;
    o.analyse = [&](std::shared_ptr<const std::string> text, std::stop_token stop) {
        const std::size_t k = text->size() % documents;  // each document's texts have sizes of its own
        {
            std::unique_lock hold(lock);
            ++started;
            most = std::max(most, ++total);
            most_on_one = std::max(most_on_one, ++running[k]);
            moved.notify_all();
            moved.wait_for(hold, std::chrono::seconds(20), [&] { return released || stop.stop_requested(); });
        }
        if (stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            const std::lock_guard hold(lock);
            --total;
            --running[k];
            superseded += stop.stop_requested();
            moved.notify_all();
        }
        return lsp::analyse(std::move(text), stop);
    };
    lsp::server server(o);
    server.handle({message("initialize", json::object(), 0)});
    const auto text_of = [&](std::size_t k, std::size_t version) {
        return ":setup\n" + std::string(base + documents * version + k - 7, '\n');
    };
    const auto uri_of = [](std::size_t k) { return "file:///d" + std::to_string(k) + ".b"; };
    std::vector<lsp::frame> opened;
    for (std::size_t k = 0; k < documents; ++k) opened.push_back(opening(uri_of(k), text_of(k, 1)));
    server.handle(opened);
    {
        std::unique_lock hold(lock);
        moved.wait_for(hold, std::chrono::seconds(20), [&] { return total == 2; });
    }
    for (std::size_t v = 2; v <= changes; ++v)
        for (std::size_t k = 0; k < documents; ++k)
            server.handle({message("textDocument/didChange",
                                   {{"textDocument", {{"uri", uri_of(k)}, {"version", v}}},
                                    {"contentChanges", {{{"text", text_of(k, v)}}}}})});
    {
        std::unique_lock hold(lock);
        // The latest analyses of two documents hold their turns; the others wait for one.
        moved.wait_for(hold, std::chrono::seconds(20), [&] { return total == 2 && started >= 2; });
        released = true;
        moved.notify_all();
    }
    std::map<std::string, long> published;
    for (const auto& body : server.finish().bodies) {
        const json m = json::parse(body);
        if (m.value("method", "") == "textDocument/publishDiagnostics")
            published[m["params"]["uri"]] = m["params"]["version"];
    }
    const std::lock_guard hold(lock);
    EXPECT_EQ(most_on_one, 1);
    EXPECT_EQ(most, 2);
    EXPECT_EQ(superseded, started - static_cast<int>(documents));
    EXPECT_LT(started, static_cast<int>(documents * changes));  // analyses superseded before they began never began
    for (std::size_t k = 0; k < documents; ++k) EXPECT_EQ(published[uri_of(k)], static_cast<long>(changes)) << uri_of(k);
}

// Where the studio goes for the cursor: a command's line goes to its page and moment; an object,
// tag or text to the command where it first shows (by page, then by time, not by source order),
// marked; anything the pages never show, or a source with an error, nowhere. And back: what the
// page names, as the range of its line.
const std::string followed_source =
    ":object_data\n:object\nname=Red\ntype=xwing\n:eobject\n:object\nname=Gold\ntype=ywing\n:eobject\n:eobject_data\n"
    ":page_data\n:page\n:commands\nmain=0 1\nend_cmds=50\n:ecommands\n:epage\n"
    ":page\n:commands\nmain=0 2\na_id=30 1\na_id=10 1\nend_cmds=90\n:ecommands\n:epage\n:epage_data\n"
    ":tag_data\ntag=Never shown\n:etag_data\n:text_data\ntext=First\n\ntext=Second\n\n:etext_data\n";

TEST(lsp_studio_places, TheCursorsMomentAndWhereAThingFirstShows) {
    struct moment_case {
        int line, character;
        const char* expected;  // the answer's JSON
    } cases[] = {
        {20, 2, R"({"index":1,"page":1,"time":30})"},                                       // a_id=30 1
        {14, 0, R"({"index":1,"page":0,"time":50})"},                                       // end_cmds=50
        {6, 3, R"({"index":2,"mark":{"kind":"object","number":1},"page":1,"time":10})"},   // Gold: a_id=10, not 30
        {32, 6, R"({"index":0,"mark":{"kind":"text","number":2},"page":1,"time":0})"},     // text 2
        {2, 0, "null"},                                                                     // Red is never boxed
        {27, 4, "null"},                                                                    // nor the tag shown
        {10, 0, "null"},                                                                    // :page_data
    };
    auto d = opened(followed_source);
    for (const auto& c : cases)
        EXPECT_EQ(lsp::studio_moment(d, {{"line", c.line}, {"character", c.character}}).dump(), c.expected)
            << "line " << c.line;
    auto broken = opened("nam=Red\n" + followed_source);
    EXPECT_TRUE(lsp::studio_moment(broken, {{"line", 21}, {"character", 0}}).is_null());
}

TEST(lsp_studio_places, TheLineOfWhatThePageNames) {
    using kind = studio::shown_thing::kind;
    struct place_case {
        studio::shown_thing thing;
        int line;  // -1: none
    } cases[] = {
        {{kind::command, 2, 2}, 21}, {{kind::command, 1, 0}, 13}, {{kind::object, 0, 1}, 5}, {{kind::tag, 0, 0}, 27},
        {{kind::command, 3, 0}, -1}, {{kind::command, 2, 9}, -1}, {{kind::command, 0, 0}, -1}, {{kind::object, 0, 7}, -1},
        {{kind::tag, 0, -1}, -1},
    };
    auto d = opened(followed_source);
    for (const auto& c : cases) {
        const json range = lsp::studio_place(d, c.thing);
        if (c.line < 0) {
            EXPECT_TRUE(range.is_null()) << range.dump();
            continue;
        }
        EXPECT_EQ(range["start"], json({{"line", c.line}, {"character", 0}})) << range.dump();
        EXPECT_EQ(range["end"]["line"], c.line) << range.dump();
    }
}

}  // namespace

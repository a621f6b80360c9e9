// briefplay as a process on real files: the outputs it writes, what it refuses, its statuses.
#include <nlohmann/json.hpp>

#include "tests/format_builder.h"
#include "tests/playback_notices.h"
#include "tests/process_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string briefplay = BRIEFPLAY_BINARY;

class briefplay_process : public process_test::fixture {
protected:
    void SetUp() override {
        fixture::SetUp();
        test_brf::briefing b;
        b.objects = {{1, 1, 1, "Red", "", 0, {0, 0, 0, 0, 0, 0}}};
        b.pages = {{0, {0, 11, 1, 10, 22, 0, 90, 41}}, {0, {0, 12, 9, 50, 41}}};
        b.texts = {{"Title", ""}};
        const auto bytes = test_brf::build(b);
        write("m.brf", std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(briefplay_process, json_to_standard_output_and_to_a_new_file) {
    const auto r = run(briefplay, {"--json", "m.brf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["pages"].size(), 2u);
    EXPECT_EQ(j["pages"][0]["steps"][1]["state"]["boxes"][0], 0);
    EXPECT_EQ(j["notices"][0]["what"], "text 9 does not exist");

    EXPECT_EQ(run(briefplay, {"--json", "m.brf", "-o", "m.json"}).status, 0);
    EXPECT_EQ(read("m.json"), r.out);
    const auto again = run(briefplay, {"--json", "m.brf", "-o", "m.json"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "briefplay: m.json already exists\n");
    EXPECT_EQ(read("m.json"), r.out);
}

TEST_F(briefplay_process, pictures_of_every_page_and_of_one_moment) {
    ASSERT_EQ(run(briefplay, {"--svg", "pictures", "m.brf"}).status, 0);
    const auto page_2 = read("pictures/page-2.svg");
    EXPECT_NE(page_2.find("page 2 at 0: text 9 does not exist"), std::string::npos) << page_2;
    EXPECT_NE(read("pictures/page-1.svg").find("data-time=\"90\""), std::string::npos);

    const auto at = run(briefplay, {"--at", "2:50", "m.brf"});
    ASSERT_EQ(at.status, 0) << at.err;
    EXPECT_EQ(at.out.substr(at.out.size() - 7), "</svg>\n");
    EXPECT_NE(at.out.find("data-page=\"2\" data-time=\"50\""), std::string::npos);

    // Nothing is overwritten, and nothing written when one picture is in the way.
    write("pictures/page-1.svg", "mine");
    fs::remove(dir / "pictures/page-2.svg");
    const auto refused = run(briefplay, {"--svg", "pictures", "m.brf"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "briefplay: pictures/page-1.svg already exists\n");
    EXPECT_EQ(read("pictures/page-1.svg"), "mine");
    EXPECT_FALSE(fs::exists(dir / "pictures/page-2.svg"));
}

TEST_F(briefplay_process, a_web_page_never_over_a_file) {
    ASSERT_EQ(run(briefplay, {"--html", "m.html", "m.brf"}).status, 0);
    const auto page = read("m.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    for (const char* fetching : {" src=", "<link", "url(", "@import"})  // nothing beside it is fetched
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    write("other.html", "mine");
    EXPECT_EQ(run(briefplay, {"--html", "other.html", "m.brf"}).status, 1);
    EXPECT_EQ(read("other.html"), "mine");
}

TEST_F(briefplay_process, a_web_page_too_large_for_a_browser_is_refused) {
    test_brf::briefing b;
    b.objects.resize(4000);  // all at the map's centre: a picture of 320 kB for each of 1000 moments
    b.pages.emplace_back();
    for (test_brf::word t = 0; t < 1000; ++t) b.pages[0].commands.insert(b.pages[0].commands.end(), {t, 16, t, t});
    b.pages[0].commands.insert(b.pages[0].commands.end(), {1000, 41});
    const auto bytes = test_brf::build(b);
    write("big.brf", std::string(bytes.begin(), bytes.end()));
    const auto r = run(briefplay, {"--html", "big.html", "big.brf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "briefplay: big.brf: the web page would pass 256 MB by page 1: too many moments of too many "
                     "objects; --svg and --at draw single moments\n");
    EXPECT_FALSE(fs::exists(dir / "big.html"));
}

TEST_F(briefplay_process, errors_are_one_line_and_status_1) {
    write("short.brf", "\x02");
    struct error_case {
        std::vector<std::string> args;
        std::string first_line;
    };
    const std::vector<error_case> cases{
        {{}, "briefplay: no briefing file given"},
        {{"a.brf", "b.brf"}, "briefplay: more than one briefing file given"},
        {{"--fast", "m.brf"}, "briefplay: unknown option --fast"},
        {{"--at", "0:5", "m.brf"}, "briefplay: --at needs PAGE:TIME, a page from 1 and a time from 0, not 0:5"},
        {{"--at", "3:0", "m.brf"}, "briefplay: page 3 does not exist: the briefing has 2"},
        {{"--at", "1:x", "m.brf"}, "briefplay: --at needs PAGE:TIME, a page from 1 and a time from 0, not 1:x"},
        {{"--rate", "0", "m.brf"}, "briefplay: --rate needs a number of ticks a second above 0, not 0"},
        {{"--json", "--svg", "d", "m.brf"}, "briefplay: give one of --svg, --at, --html and --json"},
        {{"-o", "x", "--svg", "d", "m.brf"}, "briefplay: -o goes with --at or --json"},
        {{"--json", "missing.brf"}, "briefplay: cannot read missing.brf: No such file or directory"},
        {{"--json", "."}, "briefplay: cannot read .: not a file"},
        {{"--json", "short.brf"}, "briefplay: short.brf: too short for a briefing file (1 bytes)"},
        {{"m.brf"}, "briefplay: standard input and output must be a terminal"},
    };
    for (const auto& c : cases) {
        const auto r = run(briefplay, c.args);
        EXPECT_EQ(r.status, 1) << c.first_line;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"m.brf", "short.brf"}));
}

TEST_F(briefplay_process, help_and_version) {
    const auto help = run(briefplay, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: briefplay", 0), 0u);
    const auto version = run(briefplay, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("briefplay ", 0), 0u);
    // After -- every word is a file, one that begins with a dash too.
    fs::rename(dir / "m.brf", dir / "-m.brf");
    EXPECT_EQ(run(briefplay, {"--json", "--", "-m.brf"}).status, 0);
    EXPECT_EQ(run(briefplay, {"--json", "-m.BRF"}).status, 1);  // an option
    EXPECT_EQ(run(briefplay, {"--json", "--", "-m.BRF"}).status, 0);  // the extension in any case
}

// The same notices from every way out of the program: the JSON's are the web page's list, and
// each page's picture, at its end (--svg) and at any moment (--at), shows those that apply then.
TEST_F(briefplay_process, every_front_end_tells_the_same_notices) {
    for (const auto& bytes : {playback_notices::overflowing_file(), playback_notices::damaged_file()}) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("n.brf", std::string(bytes.begin(), bytes.end()));
        const auto json = run(briefplay, {"--json", "n.brf"});
        ASSERT_EQ(json.status, 0) << json.err;
        const auto notices = playback_notices::json_notices(json.out);
        ASSERT_FALSE(notices.empty());
        ASSERT_EQ(run(briefplay, {"--html", "n.html", "n.brf"}).status, 0);
        EXPECT_EQ(playback_notices::html_notices(read("n.html")), playback_notices::lines_of(notices));
        ASSERT_EQ(run(briefplay, {"--svg", "pictures", "n.brf"}).status, 0);
        const auto pages = nlohmann::json::parse(json.out)["pages"];
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const int page = static_cast<int>(k) + 1, end = pages[k]["end"].get<int>();
            EXPECT_EQ(playback_notices::svg_notices(read("pictures/page-" + std::to_string(page) + ".svg")),
                      playback_notices::lines_at(notices, page, end))
                << "page " << page;
            for (const int time : {0, 10, end}) {
                const auto at = run(briefplay, {"--at", std::to_string(page) + ":" + std::to_string(time), "n.brf"});
                ASSERT_EQ(at.status, 0) << at.err;
                EXPECT_EQ(playback_notices::svg_notices(at.out), playback_notices::lines_at(notices, page, time))
                    << "page " << page << " at " << time;
            }
        }
    }
}

}  // namespace

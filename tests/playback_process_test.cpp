// briefplay as a process on real files: the outputs it writes, what it refuses, its statuses.
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "bench/realistic_source.h"
#include "playback/json.h"
#include "playback/timeline.h"
#include "tests/format_builder.h"
#include "tests/playback_notices.h"
#include "tests/process_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the built briefplay as a child process, with drevolt beside it where a source must first
// become a file, and checks statuses, printed text and the files left behind. The fixtures lay the
// input in a directory, a test hands arguments to run(), and read() brings the outputs back to be
// searched, parsed or compared. Several tests reach one result by two routes, such as a source and
// the file made of it, so a change to one output must be matched in the other. An output already
// there is refused unless -f is given, so the order of runs inside a test matters.
const std::string briefplay = BRIEFPLAY_BINARY;
const std::string drevolt = DREVOLT_BINARY;

// The JSON without what only a source can say: where each command stands in it.
nlohmann::json without_lines(nlohmann::json j) {
    // The argument is a copy, so the caller's JSON keeps its lines. Erasing a key a step lacks
    // does nothing, so JSON made from a file comes back as it was.
    for (auto& page : j["pages"])
        for (auto& step : page["steps"]) step.erase("line");
    return j;
}

// An SVG picture without its title, which names the source's lines.
std::string without_title(const std::string& svg) {
    // The cut runs from the opening tag up to the closing one, which stays: "a<title>t</title>b"
    // becomes "a</title>b". That is no longer well-formed, but both pictures of a comparison are
    // cut alike. A picture lacking either tag is returned whole, so a lost title shows up as a
    // difference.
    const auto from = svg.find("<title>"), to = svg.find("</title>");
    return from == std::string::npos || to == std::string::npos ? svg : svg.substr(0, from) + svg.substr(to);
}

// Gives its tests m.brf, a file of two short pages built in memory, so they depend on neither
// drevolt nor the example source. It holds one text and one object, and its second page asks for a
// text it lacks, which makes the one notice the tests look for.
class briefplay_process : public process_test::fixture {
protected:
    void SetUp() override {
        // This override hides the base's SetUp, so it is called by name, and before the first
        // write().
        fixture::SetUp();
        test_brf::briefing b;
        b.objects = {{1, 1, 1, "Red", "", 0, {0, 0, 0, 0, 0, 0}}};
        // A command is its time, its op and the op's arguments, laid end to end. Page 1 shows text
        // 1 at 0, puts object 0 in the first box at 10 and ends at 90; page 2 asks for text 9 at 0
        // and ends at 50. Tests below count on these times and on there being two pages.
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
    // Steps count from 0, so this is the command at 10. Its box holds object 0, which must come
    // out as the number 0 and not as null, the mark of an empty box.
    EXPECT_EQ(j["pages"][0]["steps"][1]["state"]["boxes"][0], 0);
    EXPECT_EQ(j["notices"][0]["what"], "text 9 does not exist");

    EXPECT_EQ(run(briefplay, {"--json", "m.brf", "-o", "m.json"}).status, 0);
    // The file must hold the very bytes that went to standard output.
    EXPECT_EQ(read("m.json"), r.out);
    const auto again = run(briefplay, {"--json", "m.brf", "-o", "m.json"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "briefplay: m.json already exists\n");
    // The refused run must leave the first run's file as it was, not cut short or empty.
    EXPECT_EQ(read("m.json"), r.out);
}

TEST_F(briefplay_process, pictures_of_every_page_and_of_one_moment) {
    ASSERT_EQ(run(briefplay, {"--svg", "pictures", "m.brf"}).status, 0);
    const auto page_2 = read("pictures/page-2.svg");
    EXPECT_NE(page_2.find("page 2 at 0 ticks (0.0 s): text 9 does not exist"), std::string::npos) << page_2;
    // A page's picture is taken at its end, so page 1 carries the time of its end command, 90.
    EXPECT_NE(read("pictures/page-1.svg").find("data-time=\"90\""), std::string::npos);

    const auto at = run(briefplay, {"--at", "2:50", "m.brf"});
    ASSERT_EQ(at.status, 0) << at.err;
    // The closing tag and its newline are seven characters; nothing may follow them on standard
    // output.
    EXPECT_EQ(at.out.substr(at.out.size() - 7), "</svg>\n");
    EXPECT_NE(at.out.find("data-page=\"2\" data-time=\"50\""), std::string::npos);

    // Nothing is overwritten, and nothing written when one picture is in the way.
    write("pictures/page-1.svg", "mine");
    // Page 2's name is free again while page 1's is taken, so a page 2 found afterwards would mean
    // that the run wrote part of the set before or after refusing.
    fs::remove(dir / "pictures/page-2.svg");
    const auto refused = run(briefplay, {"--svg", "pictures", "m.brf"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "briefplay: pictures/page-1.svg already exists\n");
    EXPECT_EQ(read("pictures/page-1.svg"), "mine");
    EXPECT_FALSE(fs::exists(dir / "pictures/page-2.svg"));
}

// Every byte value in names, cargo, tags and texts, and odd bytes in the file's own name (the
// web page's title): every picture and the web page stay well-formed XML.
TEST_F(briefplay_process, pictures_and_the_web_page_are_well_formed_for_any_bytes) {
    test_brf::briefing b;
    // Sixteen pages of sixteen byte values cover 0 to 255: for k = 2 the chunk runs from byte 32
    // to byte 47. The same chunk serves as name, cargo, tag and text, so each value passes through
    // each of these places.
    for (int k = 0; k < 16; ++k) {
        std::string chunk;
        for (int c = 0; c < 16; ++c) chunk += static_cast<char>(16 * k + c);
        b.objects.push_back({1, 1, 1, chunk, chunk, 0, {0, 0, 0, 0, 0, 0}});
        b.tags.push_back(chunk);
        b.texts.push_back({chunk, std::string(16, k % 2 ? '1' : '0')});
        const auto n = static_cast<test_brf::word>(k);
        // Texts count from 1 while tags and objects count from 0. Page k therefore has text k + 1
        // as its header and text 16 - k as its body, both from 1 to 16, and marks tag k and object
        // k; no reference here is missing.
        b.pages.push_back({0, {0, 11, static_cast<test_brf::word>(n + 1), 0, 12, static_cast<test_brf::word>(16 - n), 0,
                               27, n, 0, 0, 0, 22, n, 5, 41}});
    }
    b.pages.push_back({0, {0, 11, 99, 5, 41}});  // a notice in every picture of it
    const auto bytes = test_brf::build(b);
    // Control bytes, sequences that are not valid UTF-8 and the markup characters & and < stand
    // together in one name, so the title has to deal with both bad characters and escaping.
    const std::string odd_name = "odd \x01\x1b]0;x\x07 \xc2\x85 \xed\xa0\x80 \xef\xbf\xbe \xff&<.brf";
    write(odd_name, std::string(bytes.begin(), bytes.end()));

    ASSERT_EQ(run(briefplay, {"--svg", "pictures", odd_name}).status, 0);
    ASSERT_EQ(run(briefplay, {"--at", "2:0", "-o", "at.svg", odd_name}).status, 0);
    ASSERT_EQ(run(briefplay, {"--html", "page.html", odd_name}).status, 0);
    std::vector<std::string> checked{"at.svg", "page.html"};
    // Sixteen pages come from the loop and one from the missing text, which makes 17.
    for (int k = 1; k <= 17; ++k) checked.push_back("pictures/page-" + std::to_string(k) + ".svg");
    // The lambda works on a copy of the list and puts --noout in front, so xmllint prints no
    // document and its standard error holds only complaints.
    const auto lint = run(XMLLINT_BINARY, [&] {
        auto args = checked;
        args.insert(args.begin(), "--noout");
        return args;
    }());
    EXPECT_EQ(lint.status, 0) << lint.err;
    // A warning can leave the status at 0, so the error output must be empty too.
    EXPECT_EQ(lint.err, "");
    // The game's glyphs stand for the control bytes: Escape's arrow, in the title too.
    EXPECT_NE(read("pictures/page-2.svg").find("\u2190"), std::string::npos);
    // Bytes 1, 27 and 7 of the name appear as U+263A, U+2190 and U+2022, while the printable
    // "]0;x" between them stays as it is.
    EXPECT_NE(read("page.html").find("<title>Briefing: odd \u263a\u2190]0;x\u2022 "), std::string::npos);
}

// A write that fails part way (each file may hold fewer bytes than the map page's picture
// needs) leaves no page of the set, nor the folder made for them; a run again starts cleanly.
TEST_F(briefplay_process, pictures_are_written_all_or_none) {
    test_brf::briefing b;
    // Two hundred objects make the map page's picture larger than those of the two text pages,
    // which gives the test a size to fail on.
    b.objects.resize(200);
    b.texts = {{"Title", ""}};
    b.pages = {{0, {0, 11, 1, 5, 41}}, {0, {0, 11, 1, 5, 41}}, {0, {0, 16, 1, 1, 0, 22, 3, 5, 41}}};
    const auto bytes = test_brf::build(b);
    write("big.brf", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(run(briefplay, {"--svg", "probe", "big.brf"}).status, 0);
    // The unlimited run measures the pictures, so the limit follows the real sizes when the
    // drawing changes.
    const auto small = fs::file_size(dir / "probe/page-2.svg"), large = fs::file_size(dir / "probe/page-3.svg");
    ASSERT_LT(small, large);
    // Halfway between the sizes, page 2 still fits and page 3 does not. With 4000 and 9000 bytes
    // the limit is 6500, so the failure comes after earlier pages could be written. The assertion
    // above is needed: with equal sizes nothing would fail.
    const auto limit = process_test::file_size_limit(static_cast<long>((small + large) / 2));

    const auto failed = run(briefplay, {"--svg", "pictures", "big.brf"}, limit);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "briefplay: cannot write pictures/page-3.svg: File too large\n");
    // The run made this folder itself, so it must take it away again.
    EXPECT_FALSE(fs::exists(dir / "pictures"));
    fs::create_directory(dir / "mine");
    write("mine/notes", "mine");
    // The folder was there before the run, so it must stay, with notes as its one entry and no
    // page beside it.
    EXPECT_EQ(run(briefplay, {"--svg", "mine", "big.brf"}, limit).status, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "mine"), fs::directory_iterator()), 1);

    ASSERT_EQ(run(briefplay, {"--svg", "pictures", "big.brf"}).status, 0);
    // Without the limit the same name works, which it would not if the failed run had left pages
    // there, and the result matches the first full run.
    EXPECT_EQ(read("pictures/page-3.svg"), read("probe/page-3.svg"));
}

// Killed at any moment, --svg leaves its folder absent or holding every page, never some.
TEST_F(briefplay_process, pictures_killed_part_way_leave_no_folder_or_all_of_it) {
    write("realistic.b", bench::realistic_source(1 << 20));
    ASSERT_EQ(run(drevolt, {"-q", "realistic.b"}).status, 0);
    // A complete run is timed first, so that the kills below spread over however long this machine
    // takes.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(briefplay, {"--svg", "whole", "realistic.bRF"}).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const auto pages = std::distance(fs::directory_iterator(dir / "whole"), fs::directory_iterator());
    // With few pages a kill would hardly ever fall between two of them, and the test would show
    // nothing.
    ASSERT_GT(pages, 100);
    bool saw_none = false;
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(step);
        // The process is started by hand because run() hands back a finished one, and this one has
        // to be killed on the way.
        const pid_t child = fork();
        // A failed fork gives -1, and kill() with -1 signals every process the user may signal, so
        // the test must stop here.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only the child changes its directory. It leaves by _exit, so a failed start runs
            // none of the test program's exit handlers and does not flush output buffers copied
            // from the parent.
            if (chdir(dir.c_str()) != 0) _exit(127);
            // The argument list is variadic, so the closing null needs its pointer type spelled
            // out.
            execl(briefplay.c_str(), briefplay.c_str(), "--svg", "pictures", "realistic.bRF", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Steps 0 to 10 wait from nothing to the whole measured span; a span of 200 ms gives waits
        // of 0, 20, 40 ms and so on. Multiplying before dividing keeps the microseconds a division
        // first would drop.
        std::this_thread::sleep_for(span * step / 10);
        // A child that has already finished stays a zombie until waitpid, so its number cannot
        // have passed to another process.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting before looking makes sure the child writes nothing more while the folder is
        // examined.
        waitpid(child, &status, 0);
        if (!fs::exists(dir / "pictures")) {
            saw_none = true;
            continue;
        }
        // A folder that exists must hold as many entries as the unbroken run made, and the last
        // page must be complete.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "pictures"), fs::directory_iterator()), pages);
        EXPECT_EQ(read("pictures/page-" + std::to_string(pages) + ".svg"), read("whole/page-" + std::to_string(pages) + ".svg"));
        // The pictures must go before the next step, whose run would otherwise refuse to write
        // over them.
        fs::remove_all(dir / "pictures");
    }
    // At least one kill must have come before the folder appeared; otherwise the runs were all
    // complete and the promise went untested.
    EXPECT_TRUE(saw_none);
    // What a kill leaves beside it is hidden.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.is_regular_file() || e.path().filename() == "whole" || e.path().filename().string().starts_with(".new-"))
            << e.path();
}

TEST_F(briefplay_process, a_web_page_never_over_a_file) {
    ASSERT_EQ(run(briefplay, {"--html", "m.html", "m.brf"}).status, 0);
    const auto page = read("m.html");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the page begins with the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    for (const char* fetching : {" src=", "<link", "url(", "@import"})  // nothing beside it is fetched
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    write("other.html", "mine");
    EXPECT_EQ(run(briefplay, {"--html", "other.html", "m.brf"}).status, 1);
    EXPECT_EQ(read("other.html"), "mine");
}

TEST_F(briefplay_process, a_web_page_grows_with_the_briefing_not_with_moments_times_objects) {
    test_brf::briefing b;
    b.objects.resize(4000);  // all at the map's centre: drawn whole, 320 kB for each of 1000 moments
    b.pages.emplace_back();
    // A new zoom at each tick from 0 to 999 makes 1000 moments, and with 4000 objects that is four
    // million pairs. The end at 1000 lies after the last of them, so they all play.
    for (test_brf::word t = 0; t < 1000; ++t) b.pages[0].commands.insert(b.pages[0].commands.end(), {t, 16, t, t});
    b.pages[0].commands.insert(b.pages[0].commands.end(), {1000, 41});
    const auto bytes = test_brf::build(b);
    write("big.brf", std::string(bytes.begin(), bytes.end()));
    const auto r = run(briefplay, {"--html", "big.html", "big.brf"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each object once, and each moment by what changes.
    EXPECT_LT(fs::file_size(dir / "big.html"), 1u << 20);
}

// The example as its author has it: the source, and the file drevolt makes of it.
class briefplay_source : public process_test::fixture {
protected:
    void SetUp() override {
        fixture::SetUp();
        // The tests work on a copy, so they may edit m.b without touching the example.
        write("m.b", read_path(EXAMPLE_SOURCE));
        // drevolt writes m.bRF beside the source. A failed assertion in SetUp keeps the test body
        // from running on a missing file.
        ASSERT_EQ(run(drevolt, {"-q", "m.b"}).status, 0);
    }
};

TEST_F(briefplay_source, a_source_plays_as_the_file_drevolt_makes_of_it) {
    const auto from_source = run(briefplay, {"--json", "m.b"});
    ASSERT_EQ(from_source.status, 0) << from_source.err;
    EXPECT_EQ(from_source.err, "");
    const auto from_file = run(briefplay, {"--json", "m"});  // a bare name finds m.bRF
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    const auto source_json = nlohmann::json::parse(from_source.out), file_json = nlohmann::json::parse(from_file.out);
    // Apart from the line numbers the two must agree in full, mission, steps and notices alike.
    EXPECT_EQ(without_lines(source_json), file_json);
    // Each step says its line: the example's first command stands on line 90.
    EXPECT_EQ(source_json["pages"][0]["steps"][0]["line"], 90);
    EXPECT_EQ(source_json["pages"][0]["steps"][1]["line"], 91);
    EXPECT_FALSE(file_json["pages"][0]["steps"][0].contains("line"));
    EXPECT_EQ(file_json["mission"]["objects"].size(), 6u);
    EXPECT_EQ(file_json["mission"]["objects"][2]["type_name"], "Star Destroyer");
    EXPECT_EQ(file_json["pages"][1]["steps"][0]["seconds"], 0.0);
    // The extension in any case: MISSION.B is a source too.
    fs::copy_file(dir / "m.b", dir / "MISSION.B");
    EXPECT_EQ(run(briefplay, {"--json", "MISSION.B"}).out, from_source.out);

    // Each page is tried, one of the moments in seconds. The titles differ by design, since only
    // the source's names m.b and a line, so they are cut before the pictures are compared and the
    // source's title is checked on its own.
    for (const char* moment : {"1:400", "2:150", "2:8.5s", "3:0"}) {
        const auto a = run(briefplay, {"--at", moment, "m.b"}), b = run(briefplay, {"--at", moment, "m.bRF"});
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(without_title(a.out), without_title(b.out)) << moment;
        EXPECT_NE(a.out.find(": m.b:"), std::string::npos) << a.out.substr(0, 300);
    }
    // Seconds are turned into ticks at the rate, rounded down: 8.5 s is tick 154 at 18.2.
    EXPECT_EQ(run(briefplay, {"--at", "2:8.5s", "m.b"}).out, run(briefplay, {"--at", "2:154", "m.b"}).out);
    // At 10 ticks a second, 8.5 s is tick 85. The second run needs the rate too, because seconds
    // told in a picture depend on it.
    EXPECT_EQ(run(briefplay, {"--rate", "10", "--at", "2:8.5s", "m.b"}).out,
              run(briefplay, {"--at", "2:85", "--rate", "10", "m.b"}).out);
}

// --json of a file lets the file's memory go as it reads and makes its timeline a page at a
// time, yet writes what the timeline made whole gives (as the studio serves it): for the
// example, a small damaged file, and a realistic one of megabytes, whole and cut short.
TEST_F(briefplay_source, json_of_a_file_is_its_whole_timeline) {
    write("realistic.b", bench::realistic_source(3 << 20));
    ASSERT_EQ(run(drevolt, {"-q", "realistic.b"}).status, 0);
    const std::string realistic = read("realistic.bRF");
    // The first third of the file breaks off somewhere inside its contents, a damaged file of
    // realistic size.
    write("cut.brf", realistic.substr(0, realistic.size() / 3));
    const auto damaged = playback_notices::damaged_file();
    write("damaged.brf", std::string(damaged.begin(), damaged.end()));
    for (const char* name : {"m.bRF", "damaged.brf", "realistic.bRF", "cut.brf"}) {
        const std::string bytes = read(name);
        // The span only views the string, so bytes must live until the timeline has been made and
        // compared.
        const auto whole = playback::read_for_playing(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        const auto r = run(briefplay, {"--json", name});
        ASSERT_EQ(r.status, 0) << r.err;
        // Compared inside EXPECT_TRUE, so a failure names the file rather than printing megabytes
        // of JSON.
        EXPECT_TRUE(r.out == playback::timeline_json(whole.mission, whole.timeline)) << name;
    }
}

TEST_F(briefplay_source, a_source_with_an_error_plays_nothing) {
    write("bad.b", ":object_data\n:object\n  nam=Red\n");
    const auto r = run(briefplay, {"--json", "-o", "bad.json", "bad.b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bad.b:3:3: error: unknown key 'nam' in an object block; did you mean 'name'?\n  nam=Red\n  ^\n");
    EXPECT_EQ(r.out, "");
    // The source is refused before the output is made, so not even an empty file is left.
    EXPECT_FALSE(fs::exists(dir / "bad.json"));
    // Warnings are told as drevolt tells them, and the source plays.
    std::string source = read("m.b");
    // The extra page refers to object 9 while the example has six, numbered 0 to 5. That earns a
    // warning and not an error.
    source.insert(source.find(":efile"), ":page_data\n:page\n:commands\na_id=40 9\n:ecommands\n:epage\n:epage_data\n");
    write("m.b", source);
    const auto checked = run(drevolt, {"--check", "m.b"});
    const auto played = run(briefplay, {"--json", "-o", "m.json", "m.b"});
    EXPECT_EQ(played.status, 0);
    EXPECT_NE(checked.err.find("warning"), std::string::npos);
    // Both programs must print the same warnings to the byte.
    EXPECT_EQ(played.err, checked.err);
}

TEST_F(briefplay_source, force_replaces_regular_files_only) {
    write("out.json", "mine");
    EXPECT_EQ(run(briefplay, {"--json", "-o", "out.json", "m.b"}).status, 1);
    EXPECT_EQ(read("out.json"), "mine");
    ASSERT_EQ(run(briefplay, {"--json", "-f", "-o", "out.json", "m.b"}).status, 0);
    // The replaced file must match what standard output gives, with nothing left of the old text.
    EXPECT_EQ(read("out.json"), run(briefplay, {"--json", "m.b"}).out);

    write("page.html", "mine");
    ASSERT_EQ(run(briefplay, {"--html", "page.html", "--force", "m.b"}).status, 0);
    EXPECT_EQ(read("page.html").rfind("<!DOCTYPE html>", 0), 0u);

    ASSERT_EQ(run(briefplay, {"--svg", "pictures", "m.b"}).status, 0);
    // One foreign page among the pictures is enough to refuse the set, and -f then replaces it.
    write("pictures/page-2.svg", "mine");
    EXPECT_EQ(run(briefplay, {"--svg", "pictures", "m.b"}).status, 1);
    ASSERT_EQ(run(briefplay, {"--svg", "pictures", "-f", "m.b"}).status, 0);
    EXPECT_NE(read("pictures/page-2.svg"), "mine");

    // A folder in the output's place is refused even with -f, and must still be a folder
    // afterwards.
    fs::create_directory(dir / "folder.svg");
    const auto folder = run(briefplay, {"--at", "1:0", "-f", "-o", "folder.svg", "m.b"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "briefplay: folder.svg is not a regular file; -f replaces only a regular file\n");
    EXPECT_TRUE(fs::is_directory(dir / "folder.svg"));
}

TEST_F(briefplay_process, errors_are_one_line_and_status_1) {
    write("short.brf", "\x02");
    // The arguments, and the first line they must put on standard error. Lines after it are not
    // compared.
    struct error_case {
        std::vector<std::string> args;
        std::string first_line;
    };
    const std::vector<error_case> cases{
        {{}, "briefplay: no briefing file given"},
        {{"a.brf", "b.brf"}, "briefplay: more than one briefing file given"},
        {{"--fast", "m.brf"}, "briefplay: unknown option --fast"},
        {{"--at", "0:5", "m.brf"}, "briefplay: --at needs PAGE:TIME, a page from 1 and a time from 0 in ticks or seconds (8.5s), not 0:5"},
        {{"--at", "3:0", "m.brf"}, "briefplay: page 3 does not exist: the briefing has 2"},
        {{"--at", "1:x", "m.brf"}, "briefplay: --at needs PAGE:TIME, a page from 1 and a time from 0 in ticks or seconds (8.5s), not 1:x"},
        {{"--rate", "0", "m.brf"}, "briefplay: --rate needs a number of ticks a second above 0, not 0"},
        {{"--json", "--svg", "d", "m.brf"}, "briefplay: give one of --svg, --at, --html, --json and --serve"},
        {{"-o", "x", "--svg", "d", "m.brf"}, "briefplay: -o goes with --at or --json"},
        {{"-o", "x", "-o", "y", "--json", "m.brf"}, "briefplay: -o given twice"},
        {{"--json", "--rate"}, "briefplay: --rate needs a value"},
        {{"--serve", "--port", "65536", "m.brf"}, "briefplay: --port needs a port from 1 to 65535, not 65536"},
        {{"--port", "8080"}, "briefplay: --port goes with --serve"},  // before the missing file
        {{"--watch", "--svg", "d", "m.brf"},
         "briefplay: --watch plays in the terminal: give it without --svg, --at, --html, --json and --serve"},
        {{"--json", "missing.brf"}, "briefplay: cannot read missing.brf: No such file or directory"},
        {{"--json", "."}, "briefplay: cannot read .: not a file"},
        {{"--json", "short.brf"}, "briefplay: short.brf: too short for a briefing file (1 bytes)"},
        {{"m.brf"}, "briefplay: standard input and output must be a terminal"},
    };
    for (const auto& c : cases) {
        const auto r = run(briefplay, c.args);
        EXPECT_EQ(r.status, 1) << c.first_line;
        // Without a newline the search gives npos, and substr then takes the whole message.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
        EXPECT_EQ(r.out, "");
    }
    // The cases name outputs such as d, x and y; none of them may exist after the refusals.
    EXPECT_EQ(entries(), (std::set<std::string>{"m.brf", "short.brf"}));

    // A briefing without pages plays nothing, whatever the mode but --json, and leaves nothing.
    write("empty.b", "");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--at", "1:0", "empty.b"}, {"--html", "e.html", "empty.b"}}) {
        const auto r = run(briefplay, args);
        EXPECT_EQ(r.status, 1);
        // The expected ending starts with a newline, so at least one other line, told about the
        // source itself, comes before it.
        EXPECT_TRUE(r.err.ends_with("\nbriefplay: empty.b: the briefing has no pages\n")) << r.err;
    }
    EXPECT_EQ(run(briefplay, {"--json", "empty.b"}).status, 0);
    EXPECT_EQ(entries(), (std::set<std::string>{"m.brf", "short.brf", "empty.b"}));
}

// A name holding control bytes reaches no terminal raw, in any message.
TEST_F(briefplay_process, names_with_control_bytes_are_shown_quoted) {
    using process_test::hostile_name, process_test::hostile_shown;
    // The file under the odd name is a good one, so the case that reads it fails on the output
    // already taken and not on its input.
    write(hostile_name + ".brf", read("m.brf"));
    write("taken", "");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{hostile_name + ".x"}, "cannot read " + hostile_shown(".x") + ": No such file or directory"},
        {{"--json", hostile_name + "x"}, "cannot read " + hostile_shown("x") + ": No such file or directory"},
        {{"--json", "-o", "taken", hostile_name + ".brf"}, "taken already exists"},
        {{"--html", hostile_name, "-o", "x", "m.brf"}, "-o goes with --at or --json"},
        {{"--at", hostile_name, "m.brf"},
         "--at needs PAGE:TIME, a page from 1 and a time from 0 in ticks or seconds (8.5s), not " + hostile_shown()},
        {{"--" + hostile_name, "m.brf"}, "unknown option '--m'$'\\033'']0;pwned'$'\\a\\n''q'"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = run(briefplay, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "briefplay: " + message);
        // Both streams are searched whole, since a raw control byte could also stand after the
        // first line.
        EXPECT_FALSE(process_test::holds_terminal_controls(r.out)) << r.out;
        EXPECT_FALSE(process_test::holds_terminal_controls(r.err)) << r.err;
    }
}

// Only playing in the terminal needs one that can draw: the other outputs go on without.
TEST_F(briefplay_process, outputs_but_the_terminal_need_no_terminal_type) {
    const auto json = run(briefplay, {"--json", "m.brf"});
    for (const std::vector<std::string>& term : {std::vector<std::string>{"TERM=dumb"}, {"-u", "TERM"}}) {
        // Puts the terminal setting and the program's path in front of the arguments, so env runs
        // briefplay with TERM either set to dumb or removed.
        const auto with_term = [&](const std::vector<std::string>& rest) {
            auto args = term;
            args.push_back(briefplay);
            args.insert(args.end(), rest.begin(), rest.end());
            return run("/usr/bin/env", args);
        };
        const auto r = with_term({"--json", "m.brf"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, json.out);
        // The last word of the setting names the folder, pictures-TERM=dumb and then
        // pictures-TERM, so the second round does not meet the first one's pictures.
        const std::string folder = "pictures-" + term.back();
        EXPECT_EQ(with_term({"--svg", folder, "m.brf"}).status, 0);
        EXPECT_TRUE(fs::exists(dir / folder / "page-2.svg"));
    }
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
    // Without the two dashes the name would be read as an option, as the next line shows.
    EXPECT_EQ(run(briefplay, {"--json", "--", "-m.brf"}).status, 0);
    EXPECT_EQ(run(briefplay, {"--json", "-m.BRF"}).status, 1);  // an option
    EXPECT_EQ(run(briefplay, {"--json", "--", "-m.BRF"}).status, 0);  // the extension in any case
}

// The same notices from every way out of the program: the JSON's are the web page's list, and
// each page's picture, at its end (--svg) and at any moment (--at), shows those that apply then.
TEST_F(briefplay_process, every_front_end_tells_the_same_notices) {
    for (const auto& bytes : {playback_notices::overflowing_file(), playback_notices::damaged_file()}) {
        // The second file uses the same output names, which would be refused if the first file's
        // outputs were still there.
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("n.brf", std::string(bytes.begin(), bytes.end()));
        const auto json = run(briefplay, {"--json", "n.brf"});
        ASSERT_EQ(json.status, 0) << json.err;
        const auto notices = playback_notices::json_notices(json.out);
        // Two empty lists would agree everywhere below, so the files must really give notices.
        ASSERT_FALSE(notices.empty());
        ASSERT_EQ(run(briefplay, {"--html", "n.html", "n.brf"}).status, 0);
        EXPECT_EQ(playback_notices::html_notices(read("n.html")), playback_notices::lines_of(notices));
        ASSERT_EQ(run(briefplay, {"--svg", "pictures", "n.brf"}).status, 0);
        const auto pages = nlohmann::json::parse(json.out)["pages"];
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const int page = static_cast<int>(k) + 1, end = pages[k]["end"].get<int>();
            // Pages count from 1 in file names and notices but from 0 in the JSON array, hence k +
            // 1.
            EXPECT_EQ(playback_notices::svg_notices(read("pictures/page-" + std::to_string(page) + ".svg")),
                      playback_notices::lines_at(notices, page, end))
                << "page " << page;
            // In the whole file, page 1 asks for missing text 9 at 20 and ends at 100, so that
            // notice is absent at 0 and 10 and present at the end. Page 2 shows its long header at
            // 10, so 10 also tries a notice at exactly its own time.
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

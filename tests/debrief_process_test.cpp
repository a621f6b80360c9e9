// debrief as a user meets it: the program run on files in a temporary folder, judged by its
// standard output and error, its exit status and what it leaves in the folder; the round trip
// through both programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/process_fixture.h"

namespace {

namespace fs = std::filesystem;

using process_test::result;

const std::string mission =
    ":setup\nnumber_of_coordinate_sets=2\nminutes=12\n:esetup\n"
    ":briefing_setup\nmap_top=1 2 3\nmap_style=surface\nclock_period=5\n:ebriefing_setup\n"
    ":object_data\n:object\nname=Red Leader\ncargo=Spice\ntype=corvette\ncoords0=-5 10 0\n"
    "coords1=7 8 9\nreaction=foe\n:eobject\n:eobject_data\n"
    ":page_data\n:page\n:commands\nheader=0 1\ncenter=0 100 -200\nend_cmds=10\n:ecommands\n:epage\n:epage_data\n"
    ":tag_data\ntag=Convoy\n:etag_data\n"
    ":text_data\ntext=Attack the ^convoy^ now.\n\n:etext_data\n:efile\n";

class debrief_program : public process_test::fixture {
protected:
    result debrief(const std::vector<std::string>& args, const std::string& stdout_path = "") {
        return run(DEBRIEF_BINARY, args, process_test::stdout_to(stdout_path));
    }
    // The briefing file of `source`, by drevolt, as bytes.
    std::string assemble(const std::string& name, const std::string& source) {
        write(name, source);
        EXPECT_EQ(run(DREVOLT_BINARY, {name}).status, 0);
        return read(name + "RF");
    }

};

TEST_F(debrief_program, round_trip_through_both_programs) {
    const std::string file = assemble("mission.b", mission);
    const result to_stdout = debrief({"mission.bRF"});
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.err, "");
    EXPECT_NE(to_stdout.out.find("\n  :object\n    id=0\n    name=Red Leader\n"), std::string::npos);

    const result to_file = debrief({"mission.bRF", "-o", "back.b"});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(read_path(dir / "back.b"), to_stdout.out);
    EXPECT_EQ(run(DREVOLT_BINARY, {"back.b"}).status, 0);
    EXPECT_EQ(read_path(dir / "back.bRF"), file);
    EXPECT_EQ(entries(), (std::set<std::string>{"mission.b", "mission.bRF", "back.b", "back.bRF"}));
}

// A file of a few megabytes, whose work debrief shares out over threads: the same source to
// standard output and to a file, the losses in file order, and back to the same bytes.
TEST_F(debrief_program, a_large_file_comes_back_whole_and_in_order) {
    constexpr int texts = 2500;
    const std::string line = "Red ^Leader^ covers the convoy at the nebula before dawn; wait ";
    const auto first_line = [](int k) {
        return "Text " + std::to_string(k) + (k % 7 == 0 ? " ^ends highlighted" : "");
    };
    std::string source = ":setup\n:esetup\n:text_data\n";
    for (int k = 0; k < texts; ++k) {
        source += "text=" + first_line(k) + "\n";
        for (int l = 0; l < 14; ++l) source += line + "\n";
        source += "\n";
    }
    std::string file = assemble("large.b", source + ":etext_data\n");
    ASSERT_GT(file.size(), 4'000'000u);
    const result exact = debrief({"large.bRF", "-o", "back.b"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(exact.err, "");
    EXPECT_EQ(run(DREVOLT_BINARY, {"back.b"}).status, 0);
    EXPECT_EQ(read("back.bRF"), file);

    file[0] = 3;                      // file head word 0
    file[file.size() - 33] = 7;       // the last highlight byte of the last text
    file += "xyz";                    // after the text section
    write("lossy.brf", file);
    const result to_stdout = debrief({"lossy.brf"});
    const result to_file = debrief({"lossy.brf", "-o", "lossy.b"});
    // The caret pass keeps neither the carets nor the line ends.
    const auto carried = [](const std::string& l) {
        return l.size() - static_cast<std::size_t>(std::count(l.begin(), l.end(), '^'));
    };
    const std::string last_character = std::to_string(carried(first_line(texts - 1)) + 14 * carried(line) - 1);
    EXPECT_EQ(to_stdout.err, "lossy.brf: lost file head word 0 (value 3)\n"
                             "lossy.brf: lost text " + std::to_string(texts) + " character " + last_character +
                                 " highlight 7\n"
                                 "lossy.brf: lost 3 bytes from byte " + std::to_string(file.size() - 3) +
                                 " after the text section\n");
    EXPECT_EQ(to_stdout.status, 2);
    EXPECT_EQ(to_file.status, 2);
    EXPECT_EQ(to_file.err, to_stdout.err);
    EXPECT_EQ(read("lossy.b"), to_stdout.out);
}

// Threads take address space of their own (stacks, heaps, the parts they make ahead): they must
// never be what makes a run fail.
TEST_F(debrief_program, threads_never_fail_a_run_that_one_processor_passes) {
    if (process_test::sanitizer_shadows_memory) GTEST_SKIP() << process_test::no_room_under_sanitizer;
    ASSERT_EQ(run(MAKE_MISSION, {"briefing", "16000000", "m.brf"}).status, 0);
    EXPECT_GT(passes_with_threads_wherever_one_processor_does(DEBRIEF_BINARY, {"m.brf", "-o", "m.b"}, "m.b", true), 0);
}

// With no thread to be had, everything is done on the one there is.
TEST_F(debrief_program, no_thread_to_be_had_gives_the_same_source) {
    if (!can_run_unprivileged()) GTEST_SKIP() << "running as root, and unable to become the user nobody";
    ASSERT_EQ(run(MAKE_MISSION, {"briefing", "4000000", "m.brf"}).status, 0);
    ASSERT_EQ(debrief({"m.brf", "-o", "threads.b"}).status, 0);
    const std::string program = open_to_unprivileged(DEBRIEF_BINARY);
    process_test::run_options o;
    o.no_new_tasks = true;
    const result alone = run(program, {"m.brf", "-o", "alone.b"}, o);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(read("alone.b") == read("threads.b"));
}

TEST_F(debrief_program, reports_each_loss_and_exits_2) {
    std::string file = assemble("m.b", mission);
    file[6 + 12] = 60;            // object 0 type, after two coordinate sets of one object
    file[6 + 12 + 64 + 92] = 13;  // header block word 46
    write("lossy.brf", file);
    const result r = debrief({"lossy.brf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lossy.brf: lost object 0 type code 60\nlossy.brf: lost header block word 46 (value 13)\n");
    EXPECT_NE(r.out.find(" type=UNKNOWN\n"), std::string::npos);  // the closest source still comes
}

TEST_F(debrief_program, never_overwrites_and_leaves_nothing_behind) {
    assemble("m.b", mission);
    write("taken.b", "keep");
    const result r = debrief({"m.bRF", "-o", "taken.b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "debrief: taken.b already exists\n");
    EXPECT_EQ(read_path(dir / "taken.b"), "keep");
    EXPECT_EQ(entries(), (std::set<std::string>{"m.b", "m.bRF", "taken.b"}));

    const result missing_dir = debrief({"m.bRF", "-o", "no/such/dir.b"});
    EXPECT_EQ(missing_dir.status, 1);
    EXPECT_EQ(missing_dir.err.rfind("debrief: cannot create a file beside no/such/dir.b: ", 0), 0u) << missing_dir.err;
    EXPECT_EQ(entries(), (std::set<std::string>{"m.b", "m.bRF", "taken.b"}));
}

TEST_F(debrief_program, a_failed_write_to_standard_output_is_an_error) {
    assemble("m.b", mission);
    const result r = debrief({"m.bRF"}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "debrief: cannot write standard output: No space left on device\n");
}

// A name holding control bytes reaches no terminal raw, in any message.
TEST_F(debrief_program, names_with_control_bytes_are_shown_quoted) {
    using process_test::hostile_name, process_test::hostile_shown;
    std::string file = assemble("m.b", mission);
    file += "xyz";  // a loss, told with the file's name
    write(hostile_name + ".brf", file);
    const result lossy = debrief({hostile_name + ".brf", "-o", hostile_name + ".b"});
    EXPECT_EQ(lossy.status, 2);
    EXPECT_EQ(lossy.err.rfind(hostile_shown(".brf") + ": lost 3 bytes from byte ", 0), 0u) << lossy.err;
    const result taken = debrief({hostile_name + ".brf", "-o", hostile_name + ".b"});
    EXPECT_EQ(taken.err, "debrief: " + hostile_shown(".b") + " already exists\n");
    const result missing = debrief({hostile_name});
    EXPECT_EQ(missing.err, "debrief: cannot read " + hostile_shown() + ": No such file or directory\n");
    for (const result& r : {lossy, taken, missing}) {
        EXPECT_FALSE(process_test::holds_terminal_controls(r.out)) << r.out;
        EXPECT_FALSE(process_test::holds_terminal_controls(r.err)) << r.err;
    }
}

TEST_F(debrief_program, help_and_version) {
    const result help = debrief({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: debrief FILE [-o OUT]\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    const result version = debrief({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "debrief 1.0\n");
}

struct error_case {
    std::vector<std::string> args;
    std::string first_line;  // of standard error
};

TEST_F(debrief_program, errors_say_what_is_wrong_and_exit_1) {
    write("short.brf", std::string("\x02\x00\x00", 3));
    write("three_sets.brf", std::string("\x02\x00\x00\x00\x03\x00", 6));
    fs::create_directory(dir / "folder.brf");
    const std::vector<error_case> cases{
        {{}, "debrief: no briefing file given"},
        {{"a.brf", "b.brf"}, "debrief: more than one briefing file given"},
        {{"-x", "a.brf"}, "debrief: unknown option -x"},
        {{"a.brf", "-o"}, "debrief: -o needs a file name"},
        {{"missing.brf"}, "debrief: cannot read missing.brf: No such file or directory"},
        {{"folder.brf"}, "debrief: cannot read folder.brf: Is a directory"},
        {{"short.brf"}, "debrief: short.brf: too short for a briefing file (3 bytes)"},
        {{"three_sets.brf"}, "debrief: three_sets.brf: not a briefing file: its coordinate-set count is 3, not 1 or 2"},
    };
    for (const auto& c : cases) {
        const result r = debrief(c.args);
        EXPECT_EQ(r.status, 1) << c.first_line;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
        EXPECT_EQ(r.out, "") << c.first_line;
    }
}

}  // namespace

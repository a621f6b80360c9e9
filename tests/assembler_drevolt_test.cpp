// drevolt as a user meets it: a process run on files in a temporary folder, judged by what it
// prints, its exit status and what it leaves in the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "project_info.h"
#include "tests/process_fixture.h"

namespace {

namespace fs = std::filesystem;

// Standard output begins with this once a run has got past opening its source and finding its
// output path free. Messages that come earlier stand without it, and the tests below tell the two
// apart.
const std::string banner =
    "**\n** X-Wing briefing file assembler.\n"
    "** Rebuilt for today's systems by the briefing tools project.\n"
    "** 8/30/93 Version 1.0b\n**\n";
// Starts with two line ends and has none at its end: the whole output of a good run is the banner,
// any messages and then this, compared byte for byte.
const std::string finished = "\n\nAssembly finished!";

using process_test::result;

// Runs the program that DREVOLT names. This run() hides the fixture's own, so a test that starts
// another program, such as MAKE_MISSION or strace, has to say fixture::run.
class Drevolt : public process_test::fixture {
protected:
    result run(const std::vector<std::string>& args, const process_test::run_options& o = {}) {
        return fixture::run(DREVOLT, args, o);
    }
};

const std::string small_mission =
    ":setup\nminutes=3\n:esetup\n:object_data\n:object\nname=Red 1\ntype=xwing\n:eobject\n"
    ":eobject_data\n:page_data\n:page\n:commands\nend_cmds=0\n:ecommands\n:epage\n:epage_data\n";

// The bytes the assembler library makes of a source, to hold against the file the program writes.
// The tests here judge that the two agree, not that the bytes themselves are right. The messages
// go to a stream that is not looked at.
std::string assembled(const std::string& source) {
    std::ostringstream messages;
    const auto bytes = assembler::assemble(source, messages);
    return {bytes.begin(), bytes.end()};
}

// The syntax goes to standard output, yet the status is 1, as nothing was assembled.
TEST_F(Drevolt, WithoutAnArgumentPrintsItsSyntax) {
    const result r = run({});
    EXPECT_EQ(r.out, "drevolt syntax:\ndrevolt file_name.b\n\n");
    EXPECT_EQ(r.status, 1);
}

// The output is named by adding RF to the whole name of the source. Only the first source counts
// here: ignored.b does not exist, and would give an error if it were opened. The listing of the
// folder shows that nothing temporary is left.
TEST_F(Drevolt, AssemblesBesideTheSourceAndExitsZero) {
    write("mission.b", small_mission + ":efile\n");
    const result r = run({"mission.b", "ignored.b"});
    EXPECT_EQ(r.out, banner + finished);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("mission.bRF"), assembled(small_mission));
    EXPECT_EQ(entries(), (std::set<std::string>{"mission.b", "mission.bRF"}));
    EXPECT_EQ(fs::status(dir / "mission.bRF").permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

// All three sources must give the bytes of the bare mission. Were the text behind :efile or behind
// Ctrl-Z read, :garbage would end the run as a keyword that is not recognised.
TEST_F(Drevolt, ASourceWithoutEfileOrWithTextAfterItAssembles) {
    write("open.b", small_mission);
    write("closed.b", small_mission + ":efile\n:garbage\n\x01\x02 anything\n");
    std::string dos;  // carriage returns dropped, Ctrl-Z ends the file
    for (const char c : small_mission) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The hex escape ends at the colon, which is no hex digit, so this is the byte 1A and then
    // :garbage.
    write("dos.b", dos + "\x1a:garbage\r\n");
    for (const std::string name : {"open.b", "closed.b", "dos.b"}) {
        SCOPED_TRACE(name);
        const result r = run({name});
        EXPECT_EQ(r.out, banner + finished);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read(name + "RF"), assembled(small_mission));
    }
}

// An unknown object type is only a warning: the status stays 0 and the dump shows type 1. The
// source sets nothing else, so numbers such as 1 appearing and 1 set of coordinates are there
// without being asked for.
TEST_F(Drevolt, WarningsAndTheDumpComeBetweenBannerAndEnd) {
    write("m.b", ":object_data\n:object\ntype=x-wing\n:eobject\n:eobject_data\n:dump_data\n");
    const result r = run({"m.b"});
    EXPECT_EQ(r.out, banner + "Object type x-wing not recognized.\n" +
                         "o_data:\nName: \nCargo: \nType#: 1\ncoords0: 0 0 0\ncoords1: 0 0 0\n"
                         "reaction: 0\n# appearing: 1\nformation: 0\n\n"
                         "tg_data:\n\ntx_data:\n\np_data:\n\ng_data:\n"
                         "map_top: 0 0 0\nmap_bot: 0 0 0\nmap_set: 0 0 0\nfull_top: 0 0 0\n"
                         "full_bot: 0 0 0\npage_count: 0\nclock_period: 0\nmap_style: 0\n"
                         "object_count: 1\ncoords_sets: 1\ntag_count: 0\ntext_count: 0\n"
                         "minutes: 0\n" +
                         finished);
    EXPECT_EQ(r.status, 0);
}

// Each of the four names gets the same line, without a banner, and no output file. A program that
// did read from the pipe or the device would hang here rather than fail.
TEST_F(Drevolt, AMissingSourceCannotBeOpened) {
    fs::create_directory(dir / "folder.b");
    // Only regular files are sources: a pipe without a writer would wait, a device never end.
    ASSERT_EQ(mkfifo((dir / "fifo.b").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.b");
    for (const std::string name : {"missing.b", "folder.b", "fifo.b", "zero.b"}) {
        SCOPED_TRACE(name);
        const result r = run({name});
        EXPECT_EQ(r.out, "Cannot open file " + name + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(dir / (name + "RF")));
    }
}

// The second source differs from the first, so an overwritten file would show in its bytes.
TEST_F(Drevolt, NeverOverwritesWhatStandsAtTheOutputPath) {
    write("m.b", small_mission);
    ASSERT_EQ(run({"m.b"}).status, 0);
    const std::string first = read("m.bRF");
    write("m.b", ":setup\nminutes=9\n:esetup\n");
    const result second = run({"m.b"});
    EXPECT_EQ(second.out, "File m.bRF already exists\n");  // before the banner
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(read("m.bRF"), first);

    write("d.b", small_mission);
    fs::create_symlink("nowhere", dir / "d.bRF");  // a dangling link counts as well
    const result linked = run({"d.b"});
    EXPECT_EQ(linked.out, "File d.bRF already exists\n");
    EXPECT_EQ(linked.status, 1);
    // A writer that followed the link would have created its target.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// Each bad block is appended to a mission that is right, so the error comes after a good deal has
// been read, and still nothing may be written. The messages are compared to the byte: the one for
// :object has no line end, an empty keyword leaves two blanks in a row, and the block opened by
// :briefing_setup is called :brf_setup.
TEST_F(Drevolt, AnUnrecognisedKeywordAtEachLevelEndsTheRunWithoutAFile) {
    const struct {
        std::string source, message;
    } cases[] = {
        {":setupp\n", "General command :setupp not recognized.\n"},
        {":setup\nminute=1\n", ":setup command minute not recognized.\n"},
        {":briefing_setup\nmap=1\n", ":brf_setup command map not recognized.\n"},
        {":object_data\nobject\n", ":object_data command object not recognized.\n"},
        {":object_data\n:object\nnam=x\n", ":object command nam not recognized."},
        {":page_data\n:pages\n", ":page_data command :pages not recognized.\n"},
        {":page_data\n:page\nview=1\n", ":page command view not recognized.\n"},
        {":page_data\n:page\n:commands\nEnd_cmds=1\n", ":command command: End_cmds not recognized.\n"},
        {":tag_data\ntag=a\n\n", ":tag_data command  not recognized.\n"},
        {":text_data\ntexts\n", ":text_data command texts not recognized.\n"},
        {":setup\nnumber_of_coordinate_sets=-2\n",
         "Incorrect number of coord sets.  Valid values are 1 or 2.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        write("bad.b", small_mission + c.source + ":efile\n");
        const result r = run({"bad.b"});
        EXPECT_EQ(r.out, banner + c.message);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(entries(), std::set<std::string>{"bad.b"});  // no briefing file, nothing temporary
    }
}

// The message is about writing, not creating: the file has been begun when the limit stops it, and
// what was begun has to go again.
TEST_F(Drevolt, AFailedWriteLeavesNoFile) {
    write("m.b", small_mission);
    const result r = run({"m.b"}, process_test::file_size_limit(100));  // the briefing file needs more than 100 bytes
    EXPECT_EQ(r.out, banner + "Could not write file m.bRF\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(), std::set<std::string>{"m.b"});
}

TEST_F(Drevolt, AFolderThatTakesNoFilesGivesCouldNotCreate) {
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc";
    write("m.b", small_mission);
    // The source opened as descriptor 3 is readable through /proc, which takes no new files.
    const result r = run({"/proc/self/fd/3"}, process_test::descriptor_3("m.b"));
    // RF is added to the name as given, so the output would stand in the same /proc folder.
    // Reading the source went well, which is why the banner comes first.
    EXPECT_EQ(r.out, banner + "Could not create file /proc/self/fd/3RF\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(), std::set<std::string>{"m.b"});
}

// The limit is on address space, so an allocation is refused however much memory the machine has.
// That has to end as an ordinary error, with status 1, one line on each stream and no file left
// behind, and not as an abort.
TEST_F(Drevolt, RunningOutOfMemoryIsOneLine) {
    if (process_test::sanitizer_shadows_memory) GTEST_SKIP() << process_test::no_room_under_sanitizer;
    // About 45 MB of record and briefing file from a 5 MB source, with 24 MB to hold them.
    std::string source = ":object_data\n";
    // Each round adds 17 bytes, 5.1 million in all.
    for (int k = 0; k < 300000; ++k) source += ":object\n:eobject\n";
    write("big.b", source);
    const result r = run({"big.b"}, process_test::address_space(24L << 20));
    EXPECT_EQ(r.out, banner + "Out of memory.\n");
    EXPECT_EQ(r.err, "drevolt: error: out of memory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(), std::set<std::string>{"big.b"});
    // -q keeps standard output empty even then: the line on standard error says it.
    const result quiet = run({"-q", "big.b"}, process_test::address_space(24L << 20));
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, r.err);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(entries(), std::set<std::string>{"big.b"});
}

// A name holding control bytes reaches no terminal raw, in any message of either stream.
TEST_F(Drevolt, NamesWithControlBytesAreShownQuoted) {
    using process_test::hostile_name, process_test::hostile_shown;
    // No file of this name has been written yet, so this is the message of a failed open.
    const result missing = run({hostile_name + ".b"});
    EXPECT_EQ(missing.out, "Cannot open file " + hostile_shown(".b") + "\n");
    EXPECT_EQ(missing.err, hostile_shown(".b") + ": error: cannot open: No such file or directory\n");

    write(hostile_name + ".b", ":page_data\n:page\n:commands\n:ecommands\n:epage\n:epage_data\n");
    const result warned = run({hostile_name + ".b"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err.rfind(hostile_shown(".b") + ":4:1: warning: page 1 has no end_cmds", 0), 0u) << warned.err;
    const result again = run({hostile_name + ".b"});
    EXPECT_EQ(again.out, "File " + hostile_shown(".bRF") + " already exists\n");
    const result checked = run({"--check", hostile_name + ".b"});
    EXPECT_NE(checked.out.find(hostile_shown(".b") + ": "), std::string::npos);
    // The option is shown in a shell's quoting: the dash in plain quotes, then the byte 1B as
    // octal 033. Only the first line is compared, since the usage follows it.
    const result option = run({"-\x1b"});
    EXPECT_EQ(option.err.substr(0, option.err.find('\n')), "drevolt: unknown option '-'$'\\033'");
    // The checks above look at chosen places; this one goes over the whole of both streams of the
    // five runs.
    for (const result& r : {missing, warned, again, checked, option}) {
        EXPECT_FALSE(process_test::holds_terminal_controls(r.out)) << r.out;
        EXPECT_FALSE(process_test::holds_terminal_controls(r.err)) << r.err;
    }
}

// Threads take address space of their own (stacks, heaps, what they read ahead): they must
// never be what makes a run fail.
TEST_F(Drevolt, ThreadsNeverFailARunThatOneProcessorPasses) {
    if (process_test::sanitizer_shadows_memory) GTEST_SKIP() << process_test::no_room_under_sanitizer;
    // The source comes from a program of its own, and ASSERT ends the test if that fails, since
    // without m.b the runs below would show nothing.
    ASSERT_EQ(fixture::run(MAKE_MISSION, {"source", "16000000", "m.b"}).status, 0);
    EXPECT_GT(passes_with_threads_wherever_one_processor_does(DREVOLT, {"m.b"}, "m.bRF", true), 0);
    // Tens of thousands of warnings, held while the file is written.
    ASSERT_EQ(fixture::run(MAKE_MISSION, {"warning-source", "12000000", "w.b"}).status, 0);
    EXPECT_GT(passes_with_threads_wherever_one_processor_does(DREVOLT, {"w.b"}, "w.bRF", true), 0);
}

// With no thread to be had, everything is done on the one there is.
TEST_F(Drevolt, NoThreadToBeHadGivesTheSameBytes) {
    // Linux does not hold a privileged process to its limit on tasks, so as root the run could get
    // its threads after all and the test would prove nothing.
    if (!can_run_unprivileged()) GTEST_SKIP() << "running as root, and unable to become the user nobody";
    ASSERT_EQ(fixture::run(MAKE_MISSION, {"source", "4000000", "m.b"}).status, 0);
    // Each run has an output name of its own, so that both files are there to be compared and the
    // second run finds its path free.
    const result threaded = run({"-o", "threads.brf", "m.b"});
    ASSERT_EQ(threaded.status, 0);
    const std::string program = open_to_unprivileged(DREVOLT);
    process_test::run_options o;
    o.no_new_tasks = true;
    const result alone = fixture::run(program, {"-o", "alone.brf", "m.b"}, o);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, threaded.out);
    // EXPECT_TRUE on the comparison, as EXPECT_EQ would print the contents of both files when they
    // differ.
    EXPECT_TRUE(read("alone.brf") == read("threads.brf"));
}

// What the system is asked, in order: the briefing file reaches the disk before it gets its name
// (whether it is new or replaces one), and the umask, which every thread's new files share, is
// never changed once a thread runs.
TEST_F(Drevolt, SyncsTheFileBeforeNamingItAndLeavesTheUmaskToOtherThreads) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    ASSERT_EQ(fixture::run(MAKE_MISSION, {"source", "2000000", "m.b"}).status, 0);
    write("old.brf", "old");
    // The first round names a new file, the second replaces old.brf under -f. Both have to show a
    // sync ahead of the first link or rename.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"m.b"}, {"-f", "-o", "old.brf", "m.b"}}) {
        SCOPED_TRACE(args.front());
        // LeakSanitizer cannot run under a tracer.
        std::vector<std::string> traced{"-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "signal=none", "-e",
                                        "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2,umask,clone,clone3",
                                        "-o", "trace.txt", DREVOLT};
        traced.insert(traced.end(), args.begin(), args.end());
        ASSERT_EQ(fixture::run("/usr/bin/strace", traced).status, 0);
        // With -f strace follows the threads too and puts a process id before each line, so the
        // call is the second word. -qq and signal=none keep lines about exits and signals out of
        // the trace.
        std::istringstream trace(read("trace.txt"));
        std::vector<std::string> calls;  // each call's name, in order
        for (std::string line; std::getline(trace, line);) {
            std::istringstream words(line);
            std::string pid, call;
            words >> pid >> call;
            // A call that is interrupted by another thread's is traced in two lines. The second
            // has <... where the name and its parenthesis would be, so the call is counted once,
            // at its beginning.
            if (call.find('(') != std::string::npos) calls.push_back(call.substr(0, call.find('(')));
        }
        // Gives the place of the earliest call that has one of the names, or end() when there is
        // none.
        const auto first = [&](std::initializer_list<std::string_view> names) {
            return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) {
                return std::find(names.begin(), names.end(), c) != names.end();
            });
        };
        const auto named = first({"link", "linkat", "rename", "renameat", "renameat2"});
        // Needed before the comparison: if no naming call were found, named would be end(), and a
        // sync anywhere in the trace would lie before it.
        ASSERT_NE(named, calls.end());
        // A trace without a sync fails here too, as end() is not less than a place in the list.
        EXPECT_LT(first({"fsync", "fdatasync"}), named);
        const auto threads = first({"clone", "clone3"});
        ASSERT_NE(threads, calls.end());  // the source is large enough for threads
        // Searched from the first thread on; a umask call made before it is allowed.
        EXPECT_EQ(std::find(threads, calls.end(), "umask"), calls.end());
        fs::remove(dir / "m.bRF");
    }
}

// Four folders of 90 letters with a slash each make 364 bytes, and the file's name adds 202: the
// path has 566 bytes and that of the output 568. Each single name stays below the 255 bytes that
// common file systems allow, so only code with a short buffer for the whole path would fail.
TEST_F(Drevolt, ALongPathGetsItsFileToo) {
    fs::path nested = dir;
    std::string relative;
    for (int k = 0; k < 4; ++k) {
        const std::string part(90, static_cast<char>('a' + k));
        nested /= part;
        relative += part + "/";
    }
    fs::create_directories(nested);
    const std::string name = relative + std::string(200, 'm') + ".b";
    write(name, small_mission);
    const result r = run({name});
    EXPECT_EQ(r.out, banner + finished);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read(name + "RF"), assembled(small_mission));
}

// ---- diagnostics and options ------------------------------------------------------------

const std::string warned_mission =  // a box on an object that does not exist
    ":object_data\n:object\n:eobject\n:eobject_data\n:page_data\n:page\n:commands\n"
    "a_id=0 3\nend_cmds=1\n:ecommands\n:epage\n:epage_data\n";

// One error is told in two forms: standard output has the short line without a place, standard
// error the file, line and column with the source line and a caret. Columns count from 1, so nam
// behind two blanks is at 3. A warning, unlike an error, leaves the status at 0 and the file
// written.
TEST_F(Drevolt, DiagnosticsGoToStandardErrorWithFileLineAndColumn) {
    write("bad.b", ":object_data\n:object\n  nam=Red\n");
    const result r = run({"bad.b"});
    EXPECT_EQ(r.out, banner + ":object command nam not recognized.");
    EXPECT_EQ(r.err,
              "bad.b:3:3: error: unknown key 'nam' in an object block; did you mean 'name'?\n"
              "  nam=Red\n"
              "  ^\n");
    EXPECT_EQ(r.status, 1);

    write("warned.b", warned_mission);
    const result w = run({"warned.b"});
    EXPECT_EQ(w.out, banner + finished);  // warnings of the checks reach standard error only
    EXPECT_EQ(w.err, "warned.b:8:1: warning: page 1: a_id boxes object 3, but the mission has 1 object "
                     "(objects count from 0)\na_id=0 3\n^\n");
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(read("warned.bRF"), assembled(warned_mission));
}

// The warnings made while reading leave standard output as it was and the file written; --check
// counts them.
TEST_F(Drevolt, ReadingWarningsWriteTheFileAndCheckGivesTwo) {
    // Values wrap by 65536: 40000 becomes -25536, 32768 becomes -32768, -32769 becomes 32767 and
    // the unsigned 65536 becomes 0. The column is that of the number: X follows the 8 characters
    // of coords0= at column 9, and Z, behind 0 and 650, is at 15. The first three sources put an
    // object block of their own before the page of small_mission, which keeps missing pages out of
    // the picture.
    const struct {
        std::string source, warning;
    } cases[] = {
        {":object_data\n:object\ncoords0=40000 650 0\n:eobject\n:eobject_data\n" + small_mission.substr(small_mission.find(":page_data")),
         "w.b:3:9: warning: coords0 X is 40000, which its field does not hold (-32768 to 32767, a signed 16-bit word): "
         "the file and the game read -25536\n"},
        // One past each bound; the bounds themselves pass (cases/assembler/number_out_of_range).
        {":object_data\n:object\ncoords0=32768 650 0\n:eobject\n:eobject_data\n" + small_mission.substr(small_mission.find(":page_data")),
         "w.b:3:9: warning: coords0 X is 32768, which its field does not hold (-32768 to 32767, a signed 16-bit word): "
         "the file and the game read -32768\n"},
        {":object_data\n:object\ncoords0=0 650 -32769\n:eobject\n:eobject_data\n" + small_mission.substr(small_mission.find(":page_data")),
         "w.b:3:15: warning: coords0 Z is -32769, which its field does not hold (-32768 to 32767, a signed 16-bit word): "
         "the file and the game read 32767\n"},
        {std::string(small_mission).replace(small_mission.find("minutes=3"), 9, "minutes=65536"),
         "w.b:2:9: warning: minutes is 65536, which its field does not hold (0 to 65535, a 16-bit word): the file and the "
         "game read 0\n"},
        {small_mission + ":text_data\ntext=one\ntext=two\n\n:etext_data\n",
         "w.b:19:1: warning: text 1 goes on with this line, which looks like 'text=': did a blank line go missing before "
         "this line?\n"},
        {small_mission + ":text_data\ntext=one ^two\n\n:etext_data\n",
         "w.b:18:10: warning: text 1 switches its highlight an odd number of times"},
        {":page_data\n:page\n:commands\nclear_text=5\n:ecommands\n:epage\n:epage_data\n",
         "w.b:5:1: warning: page 1 has no end_cmds: the game reads on past its last command; add 'end_cmds=96' before this "
         "line\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // The file of the round before would stop this run with already exists.
        fs::remove(dir / "w.bRF");
        write("w.b", c.source);
        const result r = run({"w.b"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, banner + finished);
        // Looked for anywhere in the text, since the source line and its caret follow the message.
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_EQ(read("w.bRF"), assembled(c.source));
        // Status 2 stands for warnings without an error, and -q does not change it.
        EXPECT_EQ(run({"--check", "-q", "w.b"}).status, 2);
    }
}

// Both streams tell the failure: standard output in a fixed wording, standard error with the
// file's name first and then the system's reason or the option that helps. Both runs end before
// the banner.
TEST_F(Drevolt, FileErrorsAreToldOnStandardErrorToo) {
    const result missing = run({"missing.b"});
    EXPECT_EQ(missing.out, "Cannot open file missing.b\n");
    EXPECT_EQ(missing.err, "missing.b: error: cannot open: No such file or directory\n");
    write("m.b", small_mission);
    write("m.bRF", "old");
    const result exists = run({"m.b"});
    EXPECT_EQ(exists.out, "File m.bRF already exists\n");
    EXPECT_EQ(exists.err, "m.bRF: error: already exists; -f replaces a regular file\n");
    EXPECT_EQ(exists.status, 1);
}

// -q drops the banner and the closing line but none of the work: the warning is still told and the
// file still written.
TEST_F(Drevolt, QuietPrintsOnlyTheDiagnostics) {
    write("warned.b", warned_mission);
    const result r = run({"-q", "warned.b"});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("warned.b:8:1: warning:"), std::string::npos);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("warned.bRF"), assembled(warned_mission));
}

// One exit status grades all the sources together: 0 when none has a problem, 2 for warnings, 1 as
// soon as one has an error, wherever it stands in the list. So warned.b, bad.b and clean.b give 1,
// though 2 is the greater number. An error does not keep the sources behind it from being read.
TEST_F(Drevolt, CheckReadsEverySourceWritesNothingAndGrades) {
    write("clean.b", small_mission);
    write("warned.b", warned_mission);
    write("bad.b", ":object_data\n:object\nnam=x\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--check", "clean.b"}, 0, "clean.b: no problems found\n"},
        {{"--check", "warned.b"}, 2, "warned.b: 1 warning\n"},
        {{"-c", "bad.b"}, 1, "bad.b: error\n"},
        {{"--check", "missing.b"}, 1, ""},
        {{"--check", "clean.b", "warned.b"}, 2, "clean.b: no problems found\nwarned.b: 1 warning\n"},
        {{"--check", "warned.b", "bad.b", "clean.b"}, 1, "warned.b: 1 warning\nbad.b: error\nclean.b: no problems found\n"},
        {{"--check", "-q", "warned.b", "clean.b"}, 2, ""},
    };
    // A source that cannot be opened gets no verdict on standard output; its error is on standard
    // error, which is looked at after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Looked at after each run, so that a briefing file would be laid to the run that wrote
        // it.
        EXPECT_EQ(entries(), (std::set<std::string>{"clean.b", "warned.b", "bad.b"}));
    }
    EXPECT_EQ(run({"--check", "missing.b"}).err, "missing.b: error: cannot open: No such file or directory\n");
    EXPECT_EQ(run({"--check", "-q", "bad.b"}).err,
              "bad.b:3:1: error: unknown key 'nam' in an object block; did you mean 'name'?\nnam=x\n^\n");
}

TEST_F(Drevolt, StrictCountsEveryWarningAsAnErrorAndWritesNothing) {
    write("clean.b", small_mission);
    write("warned.b", warned_mission);
    // A source this large has its file written beside the checks, on a thread of its own.
    write("large.b", std::string(1 << 20, '\n') + warned_mission);
    std::string two_warnings = warned_mission;
    // A length of 0 makes this an insertion before :eobject. The name has 21 characters, which
    // gives the source its second warning and the message its plural.
    two_warnings.replace(two_warnings.find(":eobject\n"), 0, "name=a name longer than 16\n");
    write("two.b", two_warnings);
    write("old.bRF", "an older briefing file");
    const std::string warning = "warned.b:8:1: warning: page 1: a_id boxes object 3, but the mission has 1 object "
                                "(objects count from 0)\na_id=0 3\n^\n";
    const std::string strict_line = "warned.b: error: --strict counts the warning as an error; no briefing file is written\n";

    const result clean = run({"--strict", "clean.b"});
    EXPECT_EQ(clean.out, banner + finished);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(read("clean.bRF"), assembled(small_mission));

    const result warned = run({"--strict", "warned.b"});
    EXPECT_EQ(warned.out, banner);  // what the old tool printed up to the end, which is not reached
    EXPECT_EQ(warned.err, warning + strict_line);
    EXPECT_EQ(warned.status, 1);

    // Writing may be under way here when the warning turns up. The listing of the folder below
    // holds neither large.bRF nor anything temporary, so what was begun is gone.
    const result large = run({"--strict", "-q", "large.b"});
    EXPECT_EQ(large.out, "");
    EXPECT_TRUE(large.err.ends_with("large.b: error: --strict counts the warning as an error; no briefing file is written\n"));
    EXPECT_EQ(large.status, 1);

    const result two = run({"--strict", "two.b", "-f", "-o", "old.bRF"});
    EXPECT_TRUE(two.err.ends_with("two.b: error: --strict counts the 2 warnings as errors; no briefing file is written\n"));
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(read("old.bRF"), "an older briefing file");  // -f replaces only with a file that is whole

    // Only clean.b got a briefing file; old.bRF was there before the runs.
    EXPECT_EQ(entries(), (std::set<std::string>{"clean.b", "clean.bRF", "warned.b", "large.b", "two.b", "old.bRF"}));

    // With --check, --strict raises the status for warnings from 2 to 1 and adds its line for the
    // source that has one. The line says nothing of a briefing file, as --check writes none
    // anyway. The verdicts on standard output stay as they are.
    const result checked = run({"--check", "--strict", "clean.b", "warned.b"});
    EXPECT_EQ(checked.out, "clean.b: no problems found\nwarned.b: 1 warning\n");
    EXPECT_EQ(checked.err, warning + "warned.b: error: --strict counts the warning as an error\n");
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(run({"--check", "--strict", "clean.b"}).status, 0);
}

// The path is taken as given, with no RF added, and nothing is written beside the source: the
// folder holds just m.b and out. Naming the output gives no leave to overwrite it, as the second
// run shows.
TEST_F(Drevolt, OutputOptionWritesWhereItSays) {
    write("m.b", small_mission);
    fs::create_directory(dir / "out");
    const result r = run({"-o", "out/briefing.brf", "m.b"});
    EXPECT_EQ(r.out, banner + finished);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("out/briefing.brf"), assembled(small_mission));
    EXPECT_EQ(entries(), (std::set<std::string>{"m.b", "out"}));
    const result again = run({"m.b", "-o", "out/briefing.brf"});  // options may follow the source
    EXPECT_EQ(again.out, "File out/briefing.brf already exists\n");
    EXPECT_EQ(again.status, 1);
}

TEST_F(Drevolt, ForceReplacesOnlyARegularFile) {
    write("m.b", small_mission);
    write("m.bRF", "an older briefing file");
    // This is mode 0640. A new file gets 0644 under the common umask 022, so permissions that were
    // not carried over would show.
    const auto kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir / "m.bRF", kept);
    const result r = run({"-f", "m.b"});
    EXPECT_EQ(r.out, banner + finished);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("m.bRF"), assembled(small_mission));
    EXPECT_EQ(fs::status(dir / "m.bRF").permissions(), kept);  // the file it replaced had them
    EXPECT_EQ(entries(), (std::set<std::string>{"m.b", "m.bRF"}));  // nothing temporary left

    write("target", "kept");
    fs::create_symlink("target", dir / "l.bRF");
    write("l.b", small_mission);
    fs::create_directory(dir / "d.bRF");
    write("d.b", small_mission);
    // A link is refused although it leads to a regular file, since what stands at the path is the
    // link. The checks after the loop show that the link, its target and the folder are as they
    // were.
    for (const std::string name : {"l.b", "d.b"}) {
        SCOPED_TRACE(name);
        const result refused = run({"--force", name});
        EXPECT_EQ(refused.out, "File " + name + "RF already exists\n");  // before the banner
        EXPECT_EQ(refused.err, name + "RF: error: is not a regular file; -f replaces only a regular file\n");
        EXPECT_EQ(refused.status, 1);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "l.bRF"));
    EXPECT_EQ(read("target"), "kept");
    EXPECT_TRUE(fs::is_directory(dir / "d.bRF"));
    EXPECT_TRUE(fs::is_empty(dir / "d.bRF"));
}

// SIGKILL leaves a process no chance to clean up, so the path has to be right at every moment: the
// new bytes may take the name only once they are complete.
TEST_F(Drevolt, AKillDuringForceLeavesTheOldFileOrTheNewOneWhole) {
    if (!fs::exists("/usr/bin/timeout")) GTEST_SKIP() << "no timeout(1)";
    std::string source = ":object_data\n";
    for (int k = 0; k < 100000; ++k) source += ":object\nname=Red\n:eobject\n";
    write("big.b", source);
    const std::string old_file = "an older briefing file";
    const std::string new_file = assembled(source);
    // Kills at moments spread over the run: whatever it was doing, the path holds one of the two.
    for (const std::string delay : {"0.001", "0.005", "0.01", "0.02", "0.05", "0.1", "0.2"}) {
        SCOPED_TRACE(delay);
        // Each round starts from the old file again, as a round that got to its end has replaced
        // it.
        write("big.bRF", old_file);
        // The status is not looked at: a fast run may be over before its kill comes, and then the
        // new file is the right answer. Nor is the folder, where a killed run may leave something
        // temporary.
        fixture::run("/usr/bin/timeout", {"-s", "KILL", delay, DREVOLT, "-f", "big.b"});
        const std::string now = read("big.bRF");
        EXPECT_TRUE(now == old_file || now == new_file) << now.size() << " bytes";
    }
}

// Both texts were asked for, so they go to standard output with status 0, and no source is needed.
// Of the help only the first line and the mention of --check are held fast; the rest of its
// wording can change without touching this test.
TEST_F(Drevolt, HelpAndVersionInTheGnuForm) {
    const result help = run({"--help"});
    EXPECT_EQ(help.out.rfind("Usage: drevolt [-f] [--strict] [-o FILE] SOURCE\n", 0), 0u);
    EXPECT_NE(help.out.find("--check"), std::string::npos);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    const result version = run({"--version"});
    EXPECT_EQ(version.out, "drevolt " + std::string(project::version) + "\n");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(entries(), std::set<std::string>{});
}

// The option comes back just as it was typed, --bogus=1 with its value. Standard output stays
// empty, without even a banner.
TEST_F(Drevolt, AnUnknownOptionIsOneLineAndTheUsage) {
    for (const std::string option : {"--bogus", "-x", "--bogus=1"}) {
        SCOPED_TRACE(option);
        const result r = run({option, "m.b"});
        EXPECT_EQ(r.out, "");
        // Takes the first line with its line end. If there were none, find() would give npos, npos
        // + 1 is 0, and the empty string would fail the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "drevolt: unknown option '" + option + "'\n");
        EXPECT_NE(r.err.find("Usage: drevolt"), std::string::npos);
        EXPECT_EQ(r.status, 1);
    }
    // --force is a known option, so the complaint is about the value and not about the name.
    const result valued = run({"--force=yes", "m.b"});
    EXPECT_EQ(valued.err.substr(0, valued.err.find('\n') + 1), "drevolt: option '--force' takes no value\n");
    EXPECT_EQ(valued.status, 1);
    // As the last argument, -o has nothing behind it to take as its file name.
    const result missing = run({"-o"});
    EXPECT_EQ(missing.err.substr(0, missing.err.find('\n') + 1), "drevolt: option '-o' needs a file name\n");
    EXPECT_EQ(missing.status, 1);
}

// Without the two dashes -x.b would be taken for an option and refused, as -x is in the test
// before. The name of the output starts with a dash as well, and has to be written all the same.
TEST_F(Drevolt, DoubleDashEndsTheOptions) {
    write("-x.b", small_mission);
    const result r = run({"--", "-x.b"});
    EXPECT_EQ(r.out, banner + finished);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("-x.bRF"), assembled(small_mission));
}

// /dev/full can be opened, but a write to it fails for want of space. The briefing file is
// complete and stays, yet the status is 1, so a caller can tell that some of the output was lost.
TEST_F(Drevolt, AFailedStandardOutputIsToldAfterTheFileIsWhole) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    write("m.b", small_mission);
    const result r = run({"m.b"}, process_test::stdout_to("/dev/full"));
    EXPECT_EQ(r.err, "drevolt: error: cannot write standard output: No space left on device\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read("m.bRF"), assembled(small_mission));
}

}  // namespace

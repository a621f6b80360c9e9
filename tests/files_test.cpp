// Whole files in and out: what the programs' shells read and how a new file appears.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "files/file_set.h"
#include "files/shown_names.h"
#include "files/terminal_text.h"
#include "files/whole_files.h"
#include "tests/process_fixture.h"
#include "tests/refused_memory.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, as the process tests have it.
class files_test : public process_test::fixture {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(files_test, ReadsEveryByteOfARegularFile) {
    std::string bytes(300000, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 % 251);
    write("big", bytes);
    write("empty", "");
    using reader = std::optional<files::file_bytes> (*)(const std::string&);
    for (const reader read : std::initializer_list<reader>{
             [](const std::string& p) { return files::read_whole_file(p); },
             [](const std::string& p) { return files::read_whole_file(p, true); }, files::read_settled_file}) {
        const auto big = read(path("big"));
        ASSERT_TRUE(big);
        EXPECT_EQ(big->text(), bytes);
        const auto empty = read(path("empty"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->bytes().empty());
    }
    // The bytes move with the object that holds them.
    auto moved = std::move(*files::read_whole_file(path("big")));
    EXPECT_EQ(moved.text(), bytes);
}

TEST_F(files_test, ReadsWhatCannotBeMappedWhereThatIsAllowed) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "through a pipe", 14), 14);
    close(ends[1]);
    const std::string through_proc = "/proc/self/fd/" + std::to_string(ends[0]);
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc";
    const auto piped = files::read_whole_file(through_proc);
    close(ends[0]);
    ASSERT_TRUE(piped);
    EXPECT_EQ(piped->text(), "through a pipe");
    // A regular file that tells no size still has its contents read.
    const auto status = files::read_whole_file("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->text().find("Name:"), std::string_view::npos);
}

TEST_F(files_test, OnlyRegularFilesWhenAskedAndOpeningNeverWaits) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: an open for reading would wait
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/zero", dir / "zero");  // reading it would never end
    for (const std::string name : {"fifo", "folder", "zero", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files::read_whole_file(path(name), true));
        EXPECT_FALSE(files::read_settled_file(path(name)));
    }
}

TEST_F(files_test, ANewFileAppearsWholeAndNeverReplaces) {
    EXPECT_EQ(files::write_new_file(path("out"), "first").status, files::write_status::done);
    EXPECT_EQ(read("out"), "first");
    EXPECT_EQ(files::write_new_file(path("out"), "second").status, files::write_status::exists);
    EXPECT_EQ(read("out"), "first");
    fs::create_symlink("nowhere", dir / "link");
    EXPECT_EQ(files::write_new_file(path("link"), "x").status, files::write_status::exists);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(files::write_new_file(path("no/such/folder"), "x").status, files::write_status::cannot_create);
    EXPECT_EQ(entries(), (std::set<std::string>{"link", "out"}));  // nothing temporary left

    // The mode open gives a new file, whichever way it is named.
    const mode_t mask = umask(022);
    for (const auto how : {files::naming::unnamed_first, files::naming::temporary_name, files::naming::hard_link}) {
        const std::string name = "mode" + std::to_string(static_cast<int>(how));
        files::new_file out(path(name), files::replacing::nothing, how);
        out.write("m");
        ASSERT_EQ(out.finish().status, files::write_status::done);
        EXPECT_EQ(fs::status(dir / name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    umask(mask);
}

// Destroyed unfinished with no memory to be had, the background writer still writes every byte
// handed over, in order, and never throws (which would end the program): whatever the number
// of blocks waiting when it goes.
TEST_F(files_test, TheBackgroundWritersDestructorNeedsNoMemory) {
    if (!test_memory::can_refuse) GTEST_SKIP() << "ThreadSanitizer's operator new cannot be replaced to refuse memory";
    constexpr std::size_t block = 256 << 10;
    for (std::size_t blocks = 1; blocks <= 20; ++blocks) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        std::string bytes(blocks * block + 99, '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 13 + k / 1000);
        const int fd = open(path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        {
            files::background_writer out(fd);
            out.write(bytes);
            test_memory::refused = true;
        }
        test_memory::refused = false;
        close(fd);
        EXPECT_TRUE(read("out") == bytes);
    }
}

// Every way of naming a new file: one that appears at the path while the new one is written
// (after the programs looked for it) is kept, and the new one reports that the path exists.
TEST_F(files_test, EachWayOfNamingNeverReplacesWhatAppearsMeanwhile) {
    const std::pair<const char*, files::naming> ways[] = {
        {"unnamed", files::naming::unnamed_first},
        {"temporary name", files::naming::temporary_name},
        {"hard link", files::naming::hard_link},
    };
    for (const auto& [what, how] : ways) {
        SCOPED_TRACE(what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        {
            files::new_file out(path("out"), files::replacing::nothing, how);
            ASSERT_TRUE(out.created());
            out.write("new");
            write("out", "appeared meanwhile");
            EXPECT_EQ(out.finish().status, files::write_status::exists);
        }
        EXPECT_EQ(read("out"), "appeared meanwhile");
        {
            files::new_file out(path("fresh"), files::replacing::nothing, how);
            out.write("whole");
            EXPECT_EQ(out.finish().status, files::write_status::done);
        }
        EXPECT_EQ(read("fresh"), "whole");
        EXPECT_EQ(entries(), (std::set<std::string>{"fresh", "out"}));  // nothing temporary left
    }
}

TEST_F(files_test, ReplacingTakesOnlyARegularFileAndKeepsItsMode) {
    write("old", "old bytes");
    fs::permissions(dir / "old", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files::write_replacing_file(path("old"), "new bytes").status, files::write_status::done);
    EXPECT_EQ(read("old"), "new bytes");
    EXPECT_EQ(fs::status(dir / "old").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files::write_replacing_file(path("none"), "n").status, files::write_status::done);
    fs::create_directory(dir / "folder");
    fs::create_symlink("old", dir / "link");
    for (const char* name : {"folder", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files::write_replacing_file(path(name), "x").status, files::write_status::exists);
    }
    EXPECT_EQ(read("old"), "new bytes");  // the link's target is untouched
    EXPECT_EQ(entries(), (std::set<std::string>{"folder", "link", "none", "old"}));
}

// A file saved meanwhile by another program is never replaced: the new one goes, and nothing is
// left beside it; one that still holds what was read is replaced.
TEST_F(files_test, ReplacingOnlyWhileTheFileHoldsWhatWasRead) {
    write("source", "saved meanwhile");
    EXPECT_FALSE(files::write_replacing_file_holding(path("source"), "edited", "as read").has_value());
    EXPECT_EQ(read("source"), "saved meanwhile");
    EXPECT_EQ(entries(), std::set<std::string>{"source"});
    const auto done = files::write_replacing_file_holding(path("source"), "edited", "saved meanwhile");
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->status, files::write_status::done);
    EXPECT_EQ(read("source"), "edited");
    EXPECT_EQ(entries(), std::set<std::string>{"source"});
}

// A mapped file cut short under the reader: one line and status 1, not a crash.
TEST_F(files_test, AMappedFileCutShortEndsTheProgramWithALine) {
    write("shrinks", std::string(1 << 16, 'x'));
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(err[1], STDERR_FILENO);
        files::end_when_a_mapped_file_shrinks("cut short\n");
        const auto file = files::read_whole_file(path("shrinks"), true);
        if (!file || truncate(path("shrinks").c_str(), 0) != 0) _exit(3);
        volatile std::uint8_t last = file->text().back();  // the page is gone: SIGBUS
        _exit(last == 'x' ? 4 : 5);
    }
    close(err[1]);
    char said[64] = {};
    const auto got = ::read(err[0], said, sizeof said - 1);
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "cut short\n");
}

TEST_F(files_test, AReplacingFileHasNoNameOfItsOwnWhileWritten) {
    write("old", "old");
    {
        files::new_file out(path("old"), files::replacing::a_regular_file);
        ASSERT_TRUE(out.created());
        out.write("new");
        if (entries().size() != 1) GTEST_SKIP() << "this file system names the file while it is written";
        EXPECT_EQ(read("old"), "old");
        EXPECT_EQ(out.finish().status, files::write_status::done);
    }
    EXPECT_EQ(read("old"), "new");
    EXPECT_EQ(entries(), std::set<std::string>{"old"});
}

TEST_F(files_test, ANewFileWrittenInPiecesHasNoNameUntilFinished) {
    {
        files::new_file out(path("pieces"));
        ASSERT_TRUE(out.created());
        out.write("one ");
        out.write("two");
        // Where the file system writes unnamed files, a kill now leaves nothing behind.
        if (!entries().empty()) GTEST_SKIP() << "this file system names the file while it is written";
        EXPECT_EQ(out.finish().status, files::write_status::done);
    }
    EXPECT_EQ(read("pieces"), "one two");
    {
        files::new_file dropped(path("dropped"));
        dropped.write("never finished");
    }
    EXPECT_EQ(entries(), std::set<std::string>{"pieces"});
}

// A file of several megabytes written in pieces (the disk is told to start on each as it goes)
// arrives byte for byte, whichever way it is named.
TEST_F(files_test, ALargeFileWrittenInPiecesArrivesWhole) {
    std::string bytes(3 * 1024 * 1024 + 777, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 + k / 4096);
    const std::pair<const char*, files::naming> ways[] = {{"unnamed", files::naming::unnamed_first},
                                                          {"temporary", files::naming::temporary_name},
                                                          {"linked", files::naming::hard_link}};
    for (const auto& [name, how] : ways) {
        files::new_file out(path(name), files::replacing::nothing, how);
        ASSERT_TRUE(out.created()) << name;
        for (std::size_t at = 0; at < bytes.size(); at += 65536) out.write(std::string_view(bytes).substr(at, 65536));
        EXPECT_EQ(out.finish().status, files::write_status::done) << name;
        EXPECT_TRUE(read(name) == bytes) << name;
    }
}

// Killed at any moment while writing, a writer leaves the whole file or nothing at all.
TEST_F(files_test, AKillWhileWritingLeavesNothingBehind) {
    const std::string piece(1 << 20, 'k');
    for (const int delay_us : {0, 2000, 5000, 10000, 20000}) {
        SCOPED_TRACE(delay_us);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            files::new_file out(path("killed"));
            for (int k = 0; k < 64; ++k) out.write(piece);
            _exit(out.finish().status == files::write_status::done ? 0 : 1);
        }
        usleep(static_cast<useconds_t>(delay_us));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const auto left = entries();
        if (left.empty()) continue;
        EXPECT_EQ(left, std::set<std::string>{"killed"});
        EXPECT_EQ(fs::file_size(dir / "killed"), 64u * piece.size());
        fs::remove(dir / "killed");
    }
}

struct shown_case {
    std::string name, shown;
};

TEST(shown_names, PrintableNamesAsTheyAreAndTheOthersQuotedForAShell) {
    const std::vector<shown_case> cases{
        {"mission.b", "mission.b"},
        {"my mission's ~file!.b", "my mission's ~file!.b"},  // printable ASCII, spaces and quotes too
        {"caf\xc3\xa9 \xe2\x86\x90.b", "caf\xc3\xa9 \xe2\x86\x90.b"},  // printable UTF-8
        {"", ""},
        {"mission\x1bx.b", "'mission'$'\\033''x.b'"},
        {"\x1b]0;pwned\a.brf", "$'\\033'']0;pwned'$'\\a''.brf'"},
        {"a\tb\nc\rd\be\vf\fg", "'a'$'\\t''b'$'\\n''c'$'\\r''d'$'\\b''e'$'\\v''f'$'\\f''g'"},
        {"it's\x01", "'it'\\''s'$'\\001'"},
        {"\x7f\x01", "$'\\177\\001'"},
        {"lat\xe9", "'lat'$'\\351'"},               // Latin-1, not UTF-8
        {"c1\xc2\x9b", "'c1'$'\\302\\233'"},        // a C1 control, as UTF-8
        {"\xc0\xaf", "$'\\300\\257'"},              // an overlong form
        {"\xed\xa0\x80", "$'\\355\\240\\200'"},     // a surrogate
        {"\xef\xbf\xbe", "$'\\357\\277\\276'"},     // U+FFFE
        {"\xe2\x86", "$'\\342\\206'"},              // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::shown_name(c.name), c.shown) << c.name;
        const bool plain = c.name == c.shown;
        EXPECT_EQ(files::quoted_name(c.name), plain ? "'" + c.name + "'" : c.shown) << c.name;
    }
}

// A set of pages is written whole or not at all: a failure on any file takes back the files
// written before it, and the folder when it was made for them.
// Text for a terminal shows what the terminal would act on, whatever pieces it comes in.
TEST(terminal_text, ShowsControlBytesAsCatDoesInPiecesOfAnySize) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Red\x1b]0;pwned\a\x1b[2JLeader\n", "Red^[]0;pwned^G^[[2JLeader\n"},
        {"tab\tand line\n stay", "tab\tand line\n stay"},
        {std::string("nul\0, cr\r, del\x7f", 15), "nul^@, cr^M, del^?"},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x9a\x80", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x9a\x80"},  // UTF-8 as it is
        {"csi \xc2\x9b" "2J, raw \x9b" "2J", "csi M-^[2J, raw M-^[2J"},                                         // C1 controls
        {"latin-1 \xe9t\xe9", "latin-1 \xe9t\xe9"},  // no UTF-8, no control
        {"cut \xe2\x80", "cut \xe2M-^@"},              // cut short by the end: no character
    };
    for (const auto& c : cases)
        for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
            SCOPED_TRACE(c.text + " in pieces of " + std::to_string(piece));
            files::terminal_text terminal;
            std::string shown;
            for (std::size_t at = 0; at < c.text.size(); at += piece) shown += terminal.visible(std::string_view(c.text).substr(at, piece));
            shown += terminal.rest();
            EXPECT_EQ(shown, c.shown);
        }
}

TEST_F(files_test, ASetOfFilesAppearsWholeOrNotAtAll) {
    const std::vector<std::string> names{"a", "b", "c"};
    const auto contents = [](std::size_t k) { return std::string(k + 1, 'x'); };
    const auto refused = [&](std::size_t k) -> std::string {
        if (k == 2) throw std::runtime_error("refused");
        return contents(k);
    };
    EXPECT_THROW(files::write_new_files(path("set"), names, refused), std::runtime_error);
    EXPECT_TRUE(entries().empty());
    fs::create_directory(dir / "mine");
    write("mine/keep", "k");
    EXPECT_THROW(files::write_new_files(path("mine"), names, refused), std::runtime_error);
    EXPECT_EQ(read("mine/keep"), "k");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "mine"), fs::directory_iterator()), 1);

    write("mine/c", "in the way");
    const auto blocked = files::write_new_files(path("mine"), names, contents);
    EXPECT_EQ(blocked.result.status, files::write_status::exists);
    EXPECT_EQ(blocked.path, path("mine") + "/c");
    EXPECT_FALSE(fs::exists(dir / "mine/a"));

    const auto written = files::write_new_files(path("set"), names, contents);
    ASSERT_EQ(written.result.status, files::write_status::done);
    EXPECT_EQ(read("set/a") + read("set/b") + read("set/c"), "xxxxxx");
    // Into a folder that stands, beside what it holds, nothing else left.
    fs::remove(dir / "mine/c");
    ASSERT_EQ(files::write_new_files(path("mine"), names, contents).result.status, files::write_status::done);
    std::set<std::string> in_mine;
    for (const auto& e : fs::directory_iterator(dir / "mine")) in_mine.insert(e.path().filename().string());
    EXPECT_EQ(in_mine, (std::set<std::string>{"a", "b", "c", "keep"}));
    EXPECT_EQ(read("mine/c"), "xxx");
    write("file", "");
    EXPECT_EQ(files::write_new_files(path("file"), names, contents).path, path("file"));  // no folder
}

}  // namespace

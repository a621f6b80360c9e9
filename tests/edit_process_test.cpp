// briefedit as a process on files in a temporary folder: the edit written whole, the file kept as
// it was but for its bytes, the dry run's diff, refusals that leave the file as it was, a kill
// while writing that leaves the old file or the new one, another program's saves never lost;
// the bash completion offering every edit.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <chrono>
#include <random>
#include <thread>

#include "bench/realistic_source.h"
#include "edit/edit_forms.h"
#include "tests/process_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process on files in the test's folder, and checks its status,
// its two output streams and then what is left on disk. The inode serves as evidence of writing: a
// changed one shows that a new file took the old one's place, an unchanged one together with equal
// bytes that nothing was replaced. The last test leaves the fixture's run aside and forks by
// itself, because it has to kill the program halfway.
const std::string program = BRIEFEDIT_BINARY;

// Every line ends in CR LF except the last, which has no line end at all, so an edit that
// normalised either would show in the byte comparisons.
const std::string source =
    ":page_data\r\n"
    "  :page\r\n"
    "    :commands\r\n"
    "      header=0 1\r\n"
    "      a_tag=40 0 -120 52\r\n"
    "      end_cmds=400\r\n"
    "    :ecommands\r\n"
    "  :epage\r\n"
    ":epage_data\r\n"
    ":tag_data\r\n"
    "tag=Red Leader\r\n"
    ":etag_data\r\n"
    ":text_data\r\n"
    "text=Hello\r\n"
    "\r\n"
    ":etext_data\r\n"
    ":efile\r\n"
    "notes";

class briefedit_test : public process_test::fixture {
protected:
    // The word struct is needed because the function stat has the same name. If the call fails,
    // the expectation fails and a zeroed struct is returned.
    struct stat stat_of(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat((dir / name).c_str(), &st), 0);
        return st;
    }
};

// An ACL as the kernel keeps it: the owner, one more user, the group, the mask and the rest.
std::string access_acl(std::uint32_t user) {
    struct entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    constexpr std::uint32_t no_id = 0xffffffff;
    const std::array<entry, 5> entries{{{0x01, 6, no_id}, {0x02, 4, user}, {0x04, 4, no_id}, {0x10, 4, no_id}, {0x20, 0, no_id}}};
    std::string out;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) out += static_cast<char>(value >> (8 * k) & 0xff);
    };
    put(2, 4);  // the version
    for (const entry& e : entries) put(e.tag, 2), put(e.perm, 2), put(e.id, 4);
    return out;
}

std::string attribute(const fs::path& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return value;
}

// The edit changes the bytes alone: owner, group, mode, attributes and ACL entries stay, and a
// file of two names (hard links) stays one file, edited under both.
TEST_F(briefedit_test, AnEditIsWrittenWholeKeepingAllTheFileIs) {
    std::string expected = source;
    expected.replace(expected.find("-120 52"), 7, "-5 9000");
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "two names" : "one name");
        write("mission.b", source);
        if (linked) fs::create_hard_link(dir / "mission.b", dir / "also.b");
        fs::permissions(dir / "mission.b", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // Another user's file, as only the superuser can make one.
        if (geteuid() == 0) {
            ASSERT_EQ(chown((dir / "mission.b").c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(setxattr((dir / "mission.b").c_str(), "user.origin", "kept", 4, 0), 0);
        const std::string acl = access_acl(65534);
        const bool has_acl = setxattr((dir / "mission.b").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
        const auto before = stat_of("mission.b");
        const std::string acl_before = attribute(dir / "mission.b", "system.posix_acl_access");

        const auto r = run(program, {"mission.b", "move", "1", "1", "-5", "9000"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read("mission.b"), expected);
        const auto after = stat_of("mission.b");
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(attribute(dir / "mission.b", "user.origin"), "kept");
        if (has_acl) {
            EXPECT_EQ(attribute(dir / "mission.b", "system.posix_acl_access"), acl_before);
        }
        if (linked) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_nlink, 2u);
            EXPECT_EQ(read("also.b"), expected);
            EXPECT_EQ(entries(), (std::set<std::string>{"also.b", "mission.b"}));
            fs::remove(dir / "also.b");
        } else {
            EXPECT_NE(after.st_ino, before.st_ino);  // a new file, renamed over the old one
            EXPECT_EQ(entries(), std::set<std::string>{"mission.b"});
        }
    }
}

// A source its owner made read-only is left as it is, unless --force says to edit it anyway.
TEST_F(briefedit_test, AReadOnlySourceIsEditedOnlyWhenForced) {
    std::string expected = source;
    expected.replace(expected.find("-120 52"), 7, "-5 9000");
    write("mission.b", source);
    fs::permissions(dir / "mission.b", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto refused = run(program, {"mission.b", "move", "1", "1", "-5", "9000"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "mission.b is read-only; nothing was written\n");
    EXPECT_EQ(read("mission.b"), source);
    for (const std::string force : {"-f", "--force"}) {
        fs::remove(dir / "mission.b");
        write("mission.b", source);
        fs::permissions(dir / "mission.b", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto forced = run(program, {force, "mission.b", "move", "1", "1", "-5", "9000"});
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_EQ(read("mission.b"), expected);
        EXPECT_EQ(stat_of("mission.b").st_mode & 07777, 0444u);
    }
    EXPECT_EQ(entries(), std::set<std::string>{"mission.b"});
}

TEST_F(briefedit_test, ADryRunPrintsTheDiffAndWritesNothing) {
    write("mission.b", source);
    const auto before = stat_of("mission.b");
    const auto r = run(program, {"-n", "mission.b", "shift", "1", "40", "-10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "--- mission.b\n+++ mission.b\n@@ -2,8 +2,8 @@\n"
              "   :page\r\n     :commands\r\n       header=0 1\r\n"
              "-      a_tag=40 0 -120 52\r\n-      end_cmds=400\r\n"
              "+      a_tag=30 0 -120 52\r\n+      end_cmds=390\r\n"
              "     :ecommands\r\n   :epage\r\n :epage_data\r\n");
    EXPECT_EQ(read("mission.b"), source);
    EXPECT_EQ(stat_of("mission.b").st_ino, before.st_ino);
    // patch makes of the diff what the edit makes.
    if (fs::exists("/usr/bin/patch")) {
        write("change.diff", r.out);
        write("patched.b", source);
        EXPECT_EQ(run("/usr/bin/patch", {"-s", "patched.b", "-i", "change.diff"}).status, 0);
        fs::remove(dir / "change.diff");
        // This time the edit is written, so mission.b stays shifted for the rest of the test.
        EXPECT_EQ(run(program, {"mission.b", "shift", "1", "40", "-10"}).status, 0);
        EXPECT_EQ(read("patched.b"), read("mission.b"));
        fs::remove(dir / "patched.b");
    }
    // A text near the end, then a tag: the last line keeps having no newline.
    EXPECT_EQ(run(program, {"mission.b", "text", "1", "Hi"}).status, 0);
    const auto tail = run(program, {"--dry-run", "mission.b", "tag", "0", "Gold"});
    EXPECT_EQ(tail.out, "--- mission.b\n+++ mission.b\n@@ -8,7 +8,7 @@\n"
                        "   :epage\r\n :epage_data\r\n :tag_data\r\n-tag=Red Leader\r\n+tag=Gold\r\n"
                        " :etag_data\r\n :text_data\r\n text=Hi\r\n");
    EXPECT_TRUE(read("mission.b").ends_with("text=Hi\r\n\r\n:etext_data\r\n:efile\r\nnotes"));
}

// Whatever is refused says why in one line, with status 1, and leaves the file as it was: its
// bytes, its inode, nothing beside it.
TEST_F(briefedit_test, ARefusalLeavesTheFileUntouched) {
    const std::string broken = source.substr(0, source.find("    :commands")) + "    nonsense=1\r\n" +
                               source.substr(source.find("    :commands"));
    const struct {
        std::string file;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {source, {"mission.b", "time", "1", "1", "500"},
         "mission.b: error: page 1: command 1 at 500 would come after command 2 at 400\n"},
        {source, {"mission.b", "move", "1", "0", "1", "1"}, "mission.b: error: page 1: command 0 (header) places no tag\n"},
        {source, {"mission.b", "delete", "2", "0"},
         "mission.b: error: page 2 does not exist: the mission has 1 page (pages count from 1)\n"},
        {source, {"mission.b", "set", "1", "0", "header=0 1 2"},
         "mission.b: error: the command does not read: header takes a time and a text number; "
         "this line gives 3 numbers; the rest of the line was then read as the command '2'\n"},
        {broken, {"mission.b", "tag", "0", "x"},
         "mission.b:3:5: error: unknown key 'nonsense' in a page block; expected view_coord_set, :commands and :epage\n"},
        {source, {"mission.b", "stretch", "1"},
         "briefedit: unknown edit 'stretch'; the edits are shift, time, move, set, insert, delete, tag, text\n"
         "Usage: briefedit [-n] [-f] SOURCE EDIT ARGS...\nTry 'briefedit --help' for more information.\n"},
        {source, {"mission.b", "shift", "1", "0"},
         "briefedit: shift PAGE FROM BY takes 3 arguments, not 2\n"
         "Usage: briefedit [-n] [-f] SOURCE EDIT ARGS...\nTry 'briefedit --help' for more information.\n"},
        {source, {"missing.b", "tag", "0", "x"}, "missing.b: error: cannot open: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        write("mission.b", c.file);
        const auto before = stat_of("mission.b");
        const auto r = run(program, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read("mission.b"), c.file);
        EXPECT_EQ(stat_of("mission.b").st_ino, before.st_ino);
        EXPECT_EQ(entries(), std::set<std::string>{"mission.b"});
    }
}

TEST_F(briefedit_test, OnlyARegularFileIsEdited) {
    write("mission.b", source);
    fs::create_symlink("mission.b", dir / "link.b");
    fs::create_directory(dir / "folder.b");
    for (const std::string name : {"link.b", "folder.b"}) {
        const auto r = run(program, {name, "tag", "0", "x"});
        EXPECT_EQ(r.status, 1) << name;
        // The first newline must be the last character, so there is exactly one line. An empty err
        // would pass here, both sides being npos, but fails the check below.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.rfind(name + ": error: ", 0), 0u) << r.err;
    }
    // The link points to this file, so an edit that followed it would show here.
    EXPECT_EQ(read("mission.b"), source);
    EXPECT_TRUE(fs::is_symlink(dir / "link.b"));
}

// Killed at any moment, briefedit leaves the old source or the edited one, whole.
TEST_F(briefedit_test, AKillWhileEditingLeavesTheOldFileOrTheNew) {
    const std::string large = bench::realistic_source(6 << 20);
    write("copy.b", large);
    // The same edit run to its end on a copy gives the bytes that a finished run must leave.
    ASSERT_EQ(run(program, {"copy.b", "shift", "2", "0", "7"}).status, 0);
    const std::string edited = read("copy.b");
    // If the edit changed nothing, old and new could not be told apart and the checks below would
    // mean nothing.
    ASSERT_NE(edited, large);
    fs::remove(dir / "copy.b");
    bool saw_old = false;
    for (const int delay_us : {0, 5000, 20000, 50000, 100000, 200000, 400000}) {
        SCOPED_TRACE(delay_us);
        // Written afresh each time, because an earlier round may have finished its edit.
        write("mission.b", large);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // After the fork the child only changes folder and runs the program. _exit keeps a
            // child that fails to do so from running the test program's exit handlers.
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(program.c_str(), program.c_str(), "mission.b", "shift", "2", "0", "7", static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(delay_us));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting comes before reading, so that the process is gone and the file can no longer
        // change. Until then a child that finished early keeps its process number, so the kill
        // cannot hit another process. The status is not checked, as finishing in time is allowed.
        waitpid(child, &status, 0);
        const std::string left = read("mission.b");
        EXPECT_TRUE(left == large || left == edited);
        saw_old = saw_old || left == large;
        // A kill in the instant between naming the new file and moving it over leaves it beside.
        for (const auto& name : entries()) EXPECT_TRUE(name == "mission.b" || name.starts_with(".new-")) << name;
    }
    // At least one kill must have come before the new file took its place, or the test would have
    // seen only finished edits.
    EXPECT_TRUE(saw_old);
}

// After the source, the completion offers the edits by name, each that briefedit knows.
// Another program saves the source while briefedit edits it, at every moment of the edit, in
// place or by renaming a new file over it: its save is never lost. briefedit either edits what
// that save left, or finds it and writes nothing, in one line.
TEST_F(briefedit_test, ASaveByAnotherProgramIsNeverLost) {
    const std::string saved = std::string(source).replace(source.find("Red Leader"), 10, "Blue Three");
    const auto save = [&](bool in_place) {
        const fs::path to = dir / "mission.b", fresh = dir / ".saving";
        std::ofstream(in_place ? to : fresh, std::ios::binary | std::ios::trunc) << saved;
        if (!in_place) fs::rename(fresh, to);
    };
    // How long an edit takes, so that the saves fall all over it.
    write("mission.b", source);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(program, {"mission.b", "shift", "1", "0", "5"}).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(25);
    std::uniform_int_distribution<long> moment(0, span.count() * 3 / 2);
    int refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        write("mission.b", source);
        const auto delay = std::chrono::microseconds(moment(random));
        std::thread other([&, in_place = trial % 2 == 0] {
            std::this_thread::sleep_for(delay);
            save(in_place);
        });
        const auto r = run(program, {"mission.b", "shift", "1", "0", "5"});
        other.join();
        EXPECT_NE(read("mission.b").find("Blue Three"), std::string::npos) << "the save was lost; status " << r.status;
        // Found changed; or, read half saved in place, a source that does not read.
        if (r.status != 0) {
            ++refused;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
        for (const auto& name : entries()) EXPECT_TRUE(name == "mission.b") << name;
    }
    RecordProperty("refused", refused);
}

TEST_F(briefedit_test, TheCompletionOffersEveryEdit) {
    const auto r = run("/bin/bash", {"--norc", "--noprofile", "-c",
                                     "source \"$1\"; COMP_WORDS=(briefedit mission.b ''); COMP_CWORD=2;"
                                     "_briefing_tools briefedit '' mission.b; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                     "_", COMPLETION_SCRIPT});
    std::string names;
    for (const auto& form : edit::forms) names += std::string(form.name) + "\n";
    EXPECT_EQ(r.out, names) << r.err;
}

}  // namespace

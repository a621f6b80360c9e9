// The real briefview in a real terminal: tmux types the keys and reads the screen back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "project_info.h"
#include "tests/format_builder.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class terminal_session {
public:
    explicit terminal_session(const fs::path& dir)
        : socket_("briefview-test-" + std::to_string(getpid())) {
        tmux("-f /dev/null new-session -d -s t -x 80 -y 25 -c " + quoted(dir.string()) +
             " " + quoted("env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' sh"));
    }
    ~terminal_session() { tmux("kill-server"); }

    std::string tmux(const std::string& args) const {
        return run("tmux -L " + socket_ + " " + args + " 2>&1");
    }
    void type(const std::string& literal) const { tmux("send-keys -t t -l " + quoted(literal)); }
    void press(const std::string& key) const { tmux("send-keys -t t " + key); }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    std::string pane(const std::string& what) const {
        return tmux("display-message -p -t t " + quoted(what));
    }

    // Waits until the screen shows `text`, at most a few seconds; returns the screen.
    std::string wait_for(const std::string& text) const {
        std::string shown;
        for (int k = 0; k < 200; ++k) {
            shown = screen();
            if (shown.find(text) != std::string::npos) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "never saw \"" << text << "\" on the screen:\n" << shown;
        return shown;
    }

private:
    std::string socket_;
};

std::vector<std::uint8_t> briefing_with_page(std::vector<test_brf::word> commands) {
    test_brf::briefing b;
    b.objects = {{1, 1, 3, "Red Leader", "Rebels", 2, {100, -200, 3000, 0, 0, 0}}};
    b.pages = {{0, std::move(commands)}};
    b.tags = {"Red Leader"};
    b.texts = {{"Attack the convoy now", "000000000001111110000"}};
    return test_brf::build(b);
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(viewer_terminal, browse_every_screen_group_and_leave_the_terminal_as_found) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const fs::path dir = fs::temp_directory_path() / ("briefview-tmux-" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_file(dir / "mission.brf", briefing_with_page({0, 11, 1, 10, 41}));
    write_file(dir / "bad.brf", briefing_with_page({0, 11, 1, 7, 99}));
    fs::create_directories(dir / "folder.brf");  // opens on some systems, but is no file
    {
        const terminal_session t(dir);
        t.wait_for("$");  // the shell prompt (capture-pane drops trailing blanks)
        t.type(std::string("echo before-marker; ") + BRIEFVIEW_BINARY + "; echo status=$?");
        t.press("Enter");
        auto shown = t.wait_for("Enter the name of the briefing file");
        EXPECT_NE(shown.find("                  X-WING BRIEFING READER by "), std::string::npos);
        EXPECT_NE(shown.find("File:"), std::string::npos);
        EXPECT_EQ(t.pane("#{alternate_on}"), "1\n");

        t.type("folder");
        t.press("Enter");
        t.wait_for("Cannot open file.");
        t.type("mission");
        t.press("Enter");
        t.wait_for("** X-Wing briefing file reader.");
        t.press("Enter");
        shown = t.wait_for(" #  Name             Type");
        EXPECT_NE(shown.find(" 0) Red Leader       X-Wing"), std::string::npos) << shown;
        t.press("Enter");
        shown = t.wait_for("Hit a key...");
        EXPECT_NE(shown.find("Coordinates (0): X:00100 Y:-0200 Z:03000"), std::string::npos) << shown;
        t.press("Down");  // a key without a character ends the pause too
        t.wait_for(" #  Name");
        t.press("Escape");
        t.wait_for("Another briefing");

        t.press("Down");
        t.press("Enter");
        t.wait_for("Hit a key for map commands...");
        t.press("Space");
        shown = t.wait_for("Enter a key.");
        EXPECT_NE(shown.find("   0 : Display Text ID#01 as Header/Title"), std::string::npos) << shown;
        t.press("Space");
        t.wait_for("Another briefing");

        t.press("Down");
        t.press("Enter");
        shown = t.wait_for("Map messages tags:");
        EXPECT_NE(shown.find(" 0 : Red Leader"), std::string::npos) << shown;
        t.press("Space");
        shown = t.wait_for("Text messages:");
        EXPECT_NE(shown.find("Attack the convoy now"), std::string::npos) << shown;
        t.press("Space");
        t.wait_for("Another briefing");

        t.press("Down");
        t.press("Enter");
        shown = t.wait_for("status=1");
        EXPECT_NE(shown.find("before-marker"), std::string::npos) << shown;  // the shell's screen is back
        EXPECT_EQ(shown.find("BRIEFING READER"), std::string::npos) << shown;
        EXPECT_EQ(t.pane("#{alternate_on}"), "0\n");
        EXPECT_EQ(t.pane("#{cursor_flag}"), "1\n");

        // The fatal command error: its message is printed again on the restored terminal.
        t.type(std::string("clear; ") + BRIEFVIEW_BINARY + " bad; echo status=$?");
        t.press("Enter");
        t.wait_for("** X-Wing briefing file reader.");
        t.press("Down");
        t.press("Enter");
        t.wait_for("Hit a key for map commands...");
        t.press("Space");
        shown = t.wait_for("status=1");
        EXPECT_NE(shown.find("Unknown command 99 encountered"), std::string::npos) << shown;
        EXPECT_EQ(t.pane("#{alternate_on}"), "0\n");
    }
    fs::remove_all(dir);
}


// A test folder holding mission.brf, removed at the end.
class briefing_folder {
public:
    explicit briefing_folder(const std::string& name)
        : path_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        fs::create_directories(path_);
        write_file(path_ / "mission.brf", briefing_with_page({0, 11, 1, 10, 41}));
    }
    ~briefing_folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(viewer_terminal, every_key_counts_after_suspend_and_resume) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const briefing_folder dir("briefview-suspend");
    const terminal_session t(dir.path());
    t.wait_for("$");
    t.type(std::string(BRIEFVIEW_BINARY) + " mission");
    t.press("Enter");
    t.wait_for("Another briefing");

    t.press("C-z");
    t.wait_for("Stopped");
    EXPECT_EQ(t.pane("#{alternate_on}"), "0\n");
    t.type("fg");
    t.press("Enter");
    auto shown = t.wait_for("Another briefing");  // the whole screen, not only what changed
    EXPECT_NE(shown.find("                  X-WING BRIEFING READER by "), std::string::npos) << shown;
    EXPECT_NE(shown.find("File: mission"), std::string::npos) << shown;
    t.press("Down");  // the first key after fg moves the selection to "Map info"
    t.press("Enter");
    t.wait_for("Hit a key for map commands...");

    // An arrow after fg is one key, not Escape and two characters: one screen on, no further.
    t.press("C-z");
    t.wait_for("Stopped");
    t.type("fg");
    t.press("Enter");
    t.wait_for("Hit a key for map commands...");
    t.press("Down");
    shown = t.wait_for("Enter a key.");
    EXPECT_NE(shown.find("   0 : Display Text ID#01 as Header/Title"), std::string::npos) << shown;
    t.press("Space");
    t.wait_for("Another briefing");
    t.press("Down");
    t.press("Down");
    t.press("Enter");
    t.wait_for("$");
    t.type("echo status=$?");
    t.press("Enter");
    t.wait_for("status=1");
    EXPECT_EQ(t.pane("#{alternate_on}"), "0\n");
}

// Each drawn frame reaches the terminal in one write: between two reads of a key, the
// terminal gets at most one write. strace names the file behind each descriptor.
// A terminal that cannot move the cursor, one this system does not know, or none named: each
// program says so on standard error with status 1, and the terminal shows what it showed.
TEST(viewer_terminal, terminals_that_cannot_draw_are_left_as_found) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const briefing_folder dir("briefview-no-cursor");
    std::string script = "echo before-marker\n";
    for (const char* program : {BRIEFVIEW_BINARY, BRIEFPLAY_BINARY})
        for (const char* term : {"TERM=dumb", "TERM=no-such-terminal", "-u TERM"})
            script += std::string("env ") + term + " " + program + " mission.brf 2>>err; echo status=$?\n";
    std::ofstream(dir.path() / "run.sh") << script << "echo done-marker\n";
    const terminal_session t(dir.path());
    t.wait_for("$");
    t.type("clear; sh run.sh");
    t.press("Enter");
    // The prompt after the marker too: the screen is compared up to it.
    auto shown = t.wait_for("done-marker\n$");
    EXPECT_EQ(shown.substr(0, shown.find("\n$")), "before-marker\n" + [] {
        std::string statuses;
        for (int k = 0; k < 6; ++k) statuses += "status=1\n";
        return statuses;
    }() + "done-marker");
    std::ifstream in(dir.path() / "err");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    std::string expected;
    for (const char* program : {"briefview", "briefplay"})
        for (const char* reason : {"this terminal (TERM) cannot move the cursor",
                                   "the terminal type in TERM is not known here", "TERM is not set"})
            expected += std::string(program) + ": cannot draw the screen: " + reason + "\n";
    EXPECT_EQ(err, expected);
    EXPECT_EQ(t.pane("#{alternate_on}"), "0\n");
}

// A name holding a title sequence, a bell and a line end, given or typed: the prompt and the
// file bar show Escape as its glyph (the bell rings and the line end moves down, as the
// console's rules have them) and nothing reaches the terminal raw: the pane keeps its title.
TEST(viewer_terminal, a_name_with_control_bytes_shows_as_glyphs) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const briefing_folder dir("briefview-odd-name");
    const terminal_session t(dir.path());
    t.wait_for("$");
    const std::string title = t.pane("#{pane_title}");
    t.type(std::string(BRIEFVIEW_BINARY) + " \"$(printf 'm\\033]0;pwned\\007\\nq')\"; echo status=$?");
    t.press("Enter");
    const auto shown = t.wait_for("Cannot open file.");
    EXPECT_NE(shown.find("File: m\u2190]0;pwned"), std::string::npos) << shown;
    // Typed at the prompt, Escape is echoed as its glyph too.
    t.press("Escape");
    t.type("]0;typed");
    t.press("C-g");
    t.press("Enter");
    t.wait_for("File: \u2190]0;typed");
    t.type("mission");
    t.press("Enter");
    t.wait_for("Another briefing");
    for (int k = 0; k < 3; ++k) t.press("Down");
    t.press("Enter");
    t.wait_for("status=1");
    EXPECT_EQ(t.pane("#{pane_title}"), title);
}

TEST(viewer_terminal, one_write_per_frame) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    const briefing_folder dir("briefview-frames");
    const fs::path trace = dir.path() / "trace";
    {
        const terminal_session t(dir.path());
        t.wait_for("$");
        t.type("strace -y -e trace=read,write -e signal=none -o " + quoted(trace.string()) + " " +
               BRIEFVIEW_BINARY + " mission; echo status=$?");
        t.press("Enter");
        t.wait_for("Another briefing");
        for (const char* key : {"Down", "Down", "Enter"}) t.press(key);
        t.wait_for("Map messages tags:");
        t.press("Space");
        t.wait_for("Text messages:");
        t.press("Space");
        t.wait_for("Another briefing");
        t.press("Down");
        t.press("Enter");
        t.wait_for("status=1");
    }
    // The writes to the terminal between one key's read and the next; what follows the last
    // read is the terminal given back, not a frame.
    std::ifstream in(trace);
    std::vector<int> writes_between_reads;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("read(0", 0) == 0)
            writes_between_reads.push_back(0);
        else if (!writes_between_reads.empty() && line.rfind("write(", 0) == 0 &&
                 line.find("</dev/pts/") != std::string::npos)
            ++writes_between_reads.back();
    }
    ASSERT_GE(writes_between_reads.size(), 6u);
    writes_between_reads.pop_back();
    EXPECT_GE(std::count(writes_between_reads.begin(), writes_between_reads.end(), 1), 5);
    EXPECT_LE(*std::max_element(writes_between_reads.begin(), writes_between_reads.end()), 1);
}

TEST(viewer_terminal, no_color_marks_with_reverse_and_bold) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const briefing_folder dir("briefview-no-color");
    const terminal_session t(dir.path());
    for (const std::string setting : {"NO_COLOR=1", "NO_COLOR="}) {
        SCOPED_TRACE(setting);
        const bool colour = setting == "NO_COLOR=";  // set but empty: colour stays
        t.wait_for("$");
        t.type("clear; " + setting + " " + BRIEFVIEW_BINARY + " mission");
        t.press("Enter");
        t.wait_for("Another briefing");
        auto shown = t.tmux("capture-pane -p -e -t t");
        EXPECT_EQ(shown.find("\x1b[44m") != std::string::npos, colour) << shown;  // blue bars
        EXPECT_EQ(shown.find("\x1b[7m") != std::string::npos, !colour) << shown;  // reverse bars
        t.press("Down");
        t.press("Down");
        t.press("Enter");
        t.wait_for("Map messages tags:");
        t.press("Space");
        t.wait_for("Text messages:");
        shown = t.tmux("capture-pane -p -e -t t");
        EXPECT_EQ(shown.find("\x1b[32m") != std::string::npos, colour) << shown;  // green words
        EXPECT_EQ(shown.find("\x1b[1m") != std::string::npos, !colour) << shown;  // bold words
        t.press("Space");
        t.wait_for("Another briefing");
        t.press("Down");  // from "Text info" to "Quit"
        t.press("Enter");
        t.wait_for("$");
    }
}

// The options, answered before any terminal is needed: standard input is not one here.
TEST(viewer_options, help_version_and_bad_command_lines) {
    struct option_case {
        std::string arguments;
        std::string out, err;
        int status;
    };
    const std::string try_help = "Try 'briefview --help' for more information.\n";
    const std::string version_line = "briefview " + std::string(project::version) + "\n";
    const std::vector<option_case> table{
        {"--version", version_line, "", 0},
        {"mission --version", version_line, "", 0},
        {"-x", "", "briefview: unknown option -x\n" + try_help, 1},
        {"--colour mission", "", "briefview: unknown option --colour\n" + try_help, 1},
        {"\"$(printf -- '-\\033]0;x\\007\\nq')\"", "", "briefview: unknown option '-'$'\\033'']0;x'$'\\a\\n''q'\n" + try_help, 1},
        {"one two", "", "briefview: more than one briefing file given\n" + try_help, 1},
        {"-- --help", "", "briefview: standard input and output must be a terminal\n", 1},
        {"-", "", "briefview: standard input and output must be a terminal\n", 1},
    };
    const fs::path err = fs::temp_directory_path() / ("briefview-options-" + std::to_string(getpid()));
    for (const auto& c : table) {
        SCOPED_TRACE(c.arguments);
        std::string out;
        FILE* p = popen((std::string(BRIEFVIEW_BINARY) + " " + c.arguments + " </dev/null 2>" +
                         quoted(err.string())).c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        const int status = pclose(p);
        std::ifstream in(err);
        const std::string err_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err_text, c.err);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
    fs::remove(err);

    const std::string help = run(std::string(BRIEFVIEW_BINARY) + " --help; echo status=$?");
    EXPECT_EQ(help.rfind("Usage: briefview [FILE]\n", 0), 0u) << help;
    EXPECT_NE(help.find("NO_COLOR"), std::string::npos) << help;
    EXPECT_NE(help.find("\nstatus=0\n"), std::string::npos) << help;
}

}  // namespace

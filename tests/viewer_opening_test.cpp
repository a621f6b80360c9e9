// Which file a briefing name opens, on real folders: the viewer's prompt and command line
// through the same opener as the program, the choice among names that differ only in case,
// and the other programs opening the assembler's output by the name its author typed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/briefing_names.h"
#include "files/find_briefing.h"
#include "viewer/file_loop.h"
#include "tests/scripted_keys.h"

namespace {

namespace fs = std::filesystem;

// A fresh temporary folder that is the working folder while it lives.
class working_folder {
public:
    working_folder() {
        // mkdtemp overwrites the X's in place, so the string's own buffer ends up holding the name
        // of the folder made.
        std::string pattern = (fs::temp_directory_path() / "briefing-open-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        path_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    // Steps back to the previous folder before removing this one. The working folder belongs to
    // the whole process, so two of these objects must nest, not overlap across threads.
    ~working_folder() {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }
    // A copy would restore the folder and delete the tree a second time.
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;

private:
    fs::path path_, previous_;
};

// Each file holds its own name, so what was read tells which file opened.
void make_files(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
    for (const auto& folder : folders) fs::create_directories(folder);
    for (const auto& file : files) {
        // An ofstream creates no folders, so "missions/raid.bRF" needs "missions" made first; a
        // bare name has an empty parent path and skips this.
        if (fs::path(file).has_parent_path()) fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << file;
    }
}

struct opening_case {
    std::string label;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string asked;
    std::optional<std::string> opened;  // nothing: "Cannot open file."
};

// The rows fix the rule: the extension matches in any case, the rest of the path only exactly, and
// folders never count as matches. An exact name wins; otherwise capitals come first, so "raid"
// with raid.bRF and raid.BRF present gives raid.BRF. Rows with two names differing only in case
// need a file system that tells them apart.
const std::vector<opening_case> opening_cases{
    {"assembler_output_by_bare_name", {"raid.bRF"}, {}, "raid", "raid.bRF"},
    {"assembler_output_by_small_extension", {"raid.bRF"}, {}, "raid.brf", "raid.bRF"},
    {"assembler_output_by_its_own_name", {"raid.bRF"}, {}, "raid.bRF", "raid.bRF"},
    {"capital_extension", {"raid.BRF"}, {}, "raid.Brf", "raid.BRF"},
    {"name_itself_is_not_case_blind", {"RAID.BRF"}, {}, "raid", std::nullopt},
    {"exact_name_wins_over_capitals", {"raid.BRF", "raid.brf"}, {}, "raid", "raid.brf"},
    {"exact_name_wins_over_small_letters", {"raid.BRF", "raid.brf"}, {}, "raid.BRF", "raid.BRF"},
    {"capitals_first_without_exact_name", {"raid.bRF", "raid.BRF"}, {}, "raid", "raid.BRF"},
    {"folder_named_like_a_briefing", {"raid.bRF"}, {"raid.brf"}, "raid", "raid.bRF"},
    {"only_a_folder_of_that_name", {}, {"raid.brf", "raid.BRF"}, "raid", std::nullopt},
    {"no_second_extension", {"raid.brf", "raid.brf.brf"}, {}, "raid.brf", "raid.brf"},
    {"doubled_extension_asked", {"raid.brf.BRF"}, {}, "raid.brf.brf", "raid.brf.BRF"},
    {"other_extension_not_taken", {"raid.b", "raid.brfx"}, {}, "raid", std::nullopt},
    {"inside_a_folder", {"missions/raid.bRF"}, {}, "missions/raid", "missions/raid.bRF"},
    {"folder_part_is_not_case_blind", {"missions/raid.bRF"}, {}, "Missions/raid", std::nullopt},
    {"nothing_there", {}, {}, "raid", std::nullopt},
};

enum class asked_at { prompt, command_line };
// GoogleTest finds these by argument-dependent lookup and uses them to print a failing parameter.
void PrintTo(const opening_case& c, std::ostream* os) { *os << c.label; }
void PrintTo(asked_at a, std::ostream* os) { *os << (a == asked_at::prompt ? "at the prompt" : "on the command line"); }

class briefing_opening
    : public testing::TestWithParam<std::tuple<opening_case, asked_at>> {};

TEST_P(briefing_opening, opens_the_file_or_says_it_cannot) {
    const auto& [c, where] = GetParam();
    const working_folder folder;
    make_files(c.files, c.folders);

    std::optional<std::string> opened;
    // Stands between the viewer and the real lookup to note which file was read. Since make_files
    // stores each file's name as its content, the text is the name on disk, not the one asked for;
    // a failed lookup leaves `opened` empty.
    const viewer::file_opener open = [&](const std::string& name) {
        const auto file = files::read_briefing_file(name);
        if (!file) return std::optional<format::briefing_image>();
        opened = std::string(file->text());
        return std::optional<format::briefing_image>(std::vector<std::uint8_t>(file->bytes().begin(), file->bytes().end()));
    };
    std::vector<console::key_code> keys;
    std::optional<std::string> argument;
    if (where == asked_at::prompt) {
        // Going through unsigned char keeps a byte above 0x7f from becoming a negative key code.
        for (char ch : c.asked) keys.push_back(static_cast<unsigned char>(ch));
        keys.push_back(console::key_enter);
    } else {
        argument = c.asked;
    }
    console::screen s;
    viewer::scripted_keys source(keys);
    // The script holds no key to quit with, so running out of keys is the expected end. For a
    // command-line name the script is empty and the first read throws, after the argument has been
    // handled. The screen outlives the throw and is examined below.
    EXPECT_THROW(viewer::run_viewer(s, source, open, argument), viewer::script_ended);

    EXPECT_EQ(opened, c.opened);
    std::string message_row;
    // Columns 1 to 17 are exactly the length of "Cannot open file.".
    for (int column = 1; column <= 17; ++column) message_row += static_cast<char>(s.at(column, 16).ch);
    // Compares two truths, so it fails both when the message is missing and when it shows although
    // a file opened.
    EXPECT_EQ(message_row == "Cannot open file.", !c.opened.has_value()) << message_row;
}

INSTANTIATE_TEST_SUITE_P(
    cases, briefing_opening,
    testing::Combine(testing::ValuesIn(opening_cases),
                     testing::Values(asked_at::prompt, asked_at::command_line)),
    [](const auto& info) {
        // The label becomes part of the test's name, so labels must be unique and use only
        // letters, digits and underscores.
        return std::get<0>(info.param).label +
               (std::get<1>(info.param) == asked_at::prompt ? "_at_the_prompt" : "_on_the_command_line");
    });

// The choice itself, on listings no folder could hold at once on a case-blind file system.
TEST(briefing_names, choice_among_names_differing_in_case) {
    const std::vector<std::string> listing{"raid.brf", "raid.bRF", "raid.BRF", "raid.Brf", "other.brf"};
    EXPECT_EQ(files::choose_briefing_file(listing, "raid.brf"), "raid.brf");
    // No entry is exactly raid.bRf, and raid.BRF wins though listed third: the order of the
    // listing does not decide.
    EXPECT_EQ(files::choose_briefing_file(listing, "raid.bRf"), "raid.BRF");
    // The first letters tie, so the capital R in second place decides.
    EXPECT_EQ(files::choose_briefing_file({"raid.bRF", "raid.brF"}, "raid.brf"), "raid.bRF");
    EXPECT_EQ(files::choose_briefing_file(listing, "RAID.brf"), std::nullopt);
    EXPECT_EQ(files::choose_briefing_file(listing, "raid"), std::nullopt);  // no extension, no match
    // A name without an extension can still match an entry equal to it.
    EXPECT_EQ(files::choose_briefing_file({"raid"}, "raid"), "raid");
    EXPECT_EQ(files::choose_briefing_file({}, "raid.brf"), std::nullopt);
}

// debrief is given the name the author expects, "mission.brf", for what drevolt wrote.
TEST(briefing_opening_by_other_programs, debrief_reads_what_drevolt_wrote) {
    const working_folder folder;
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // mission.b before drevolt reads it.
    std::ofstream("mission.b") << ":setup\nnumber_of_coordinate_sets=1\n:esetup\n"
                                  ":page_data\n:page\n:commands\nend_cmds=0\n:ecommands\n:epage\n"
                                  ":epage_data\n:efile\n";
    // The binary's path is a string literal joined to the arguments at compile time. The two
    // assertions stop the test here, as the debrief runs mean nothing without mission.bRF.
    ASSERT_EQ(std::system(DREVOLT_BINARY " mission.b >/dev/null"), 0);
    ASSERT_TRUE(fs::exists("mission.bRF"));
    EXPECT_EQ(std::system(DEBRIEF_BINARY " mission.brf -o back.b 2>/dev/null"), 0);
    EXPECT_TRUE(fs::exists("back.b"));
    // Only the extension is forgiven: MISSION differs from mission before the dot, so debrief must
    // exit with a failure.
    EXPECT_NE(std::system(DEBRIEF_BINARY " MISSION.brf >/dev/null 2>&1"), 0);
}

}  // namespace

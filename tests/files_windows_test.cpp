// Whole files on Windows, on a temporary folder: bytes kept exactly, Unicode names, either
// slash, writes that never replace without being asked, and a file held open by another
// program, which stays whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/whole_files.h"

namespace {

namespace fs = std::filesystem;

fs::path utf8_path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }
std::string utf8_of(const fs::path& path) {
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

struct windows_files : ::testing::Test {
    fs::path folder;

    void SetUp() override {
        folder = fs::temp_directory_path() / utf8_path(std::string("briefing files ") +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A name in the folder as the programs get it: UTF-8, with backslashes.
    std::string path(const std::string& utf8_name) const { return utf8_of(folder / utf8_path(utf8_name)); }
    std::string contents(const std::string& utf8_name) const {
        std::ifstream in(folder / utf8_path(utf8_name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void put(const std::string& utf8_name, const std::string& bytes) const {
        std::ofstream(folder / utf8_path(utf8_name), std::ios::binary) << bytes;
    }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }
};

// Line ends, Ctrl-Z and bytes past ASCII as they are: nothing read or written as text.
const std::string binary_bytes = std::string("one\r\ntwo\nthree\x1a\x00\xff end", 23);

TEST_F(windows_files, bytes_and_unicode_names_round_trip) {
    for (const std::string name : {"mission.b", "Миссия ☃ é.b", "space in name.bRF"}) {
        const auto written = files::write_new_file(path(name), binary_bytes);
        EXPECT_EQ(written.status, files::write_status::done) << name;
        EXPECT_EQ(contents(name), binary_bytes) << name;
        const auto read = files::read_whole_file(path(name), true);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->text(), binary_bytes) << name;
    }
    // A forward slash serves as well as a backslash.
    std::string forward = path("Миссия ☃ é.b");
    for (char& c : forward)
        if (c == '\\') c = '/';
    ASSERT_TRUE(files::read_whole_file(forward));
    EXPECT_EQ(entries(), 3u);  // no temporary file stays behind
}

TEST_F(windows_files, reads_that_fail_say_why) {
    const struct {
        std::string name;
        int error;
    } cases[] = {{"missing.b", ENOENT}, {"folder", EISDIR}};
    fs::create_directory(folder / "folder");
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_FALSE(files::read_whole_file(path(c.name), true)) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    put("empty.b", "");
    const auto empty = files::read_whole_file(path("empty.b"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->text().empty());
}

TEST_F(windows_files, a_new_file_never_replaces) {
    put("mission.bRF", "old");
    fs::create_directory(folder / "folder");
    for (const std::string name : {"mission.bRF", "folder"}) {
        const auto written = files::write_new_file(path(name), "new");
        EXPECT_EQ(written.status, files::write_status::exists) << name;
        EXPECT_EQ(files::write_failure(written, path(name)), path(name) + " already exists");
    }
    EXPECT_EQ(contents("mission.bRF"), "old");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(windows_files, a_replacing_write_replaces_only_a_regular_file) {
    put("mission.b", "old");
    EXPECT_EQ(files::write_replacing_file(path("mission.b"), binary_bytes).status, files::write_status::done);
    EXPECT_EQ(contents("mission.b"), binary_bytes);
    EXPECT_EQ(files::write_replacing_file(path("new.b"), "made").status, files::write_status::done);
    EXPECT_EQ(contents("new.b"), "made");
    fs::create_directory(folder / "folder");
    EXPECT_EQ(files::write_replacing_file(path("folder"), "x").status, files::write_status::exists);
    EXPECT_EQ(entries(), 3u);
}

TEST_F(windows_files, a_replacing_write_leaves_a_file_changed_since_it_was_read) {
    put("mission.b", "saved by an editor");
    EXPECT_FALSE(files::write_replacing_file_holding(path("mission.b"), "edited", "as read"));
    EXPECT_EQ(contents("mission.b"), "saved by an editor");
    const auto written = files::write_replacing_file_holding(path("mission.b"), "edited", "saved by an editor");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, files::write_status::done);
    EXPECT_EQ(contents("mission.b"), "edited");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(windows_files, a_file_held_open_by_another_program_stays_whole) {
    put("mission.bRF", "old");
    // Opened as a program does that shares nothing: no other may write, rename or delete it.
    const HANDLE held = CreateFileW((folder / "mission.bRF").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto written = files::write_replacing_file(path("mission.bRF"), "new");
    CloseHandle(held);
    EXPECT_EQ(written.status, files::write_status::cannot_create);
    EXPECT_EQ(files::write_failure(written, path("mission.bRF")),
              "cannot create a file beside " + path("mission.bRF") + ": it is open in another program");
    EXPECT_EQ(contents("mission.bRF"), "old");
    EXPECT_EQ(entries(), 1u);
}

// An editor saves over a file that a program has read (and may read again), by renaming a new
// file over it: nothing the reader holds stands in the way, and what it read stays as it was.
TEST_F(windows_files, a_file_read_can_be_saved_over) {
    put("mission.b", "as read");
    const auto read = files::read_whole_file(path("mission.b"), true);
    ASSERT_TRUE(read);
    put("saved.b", "as saved");
    EXPECT_TRUE(MoveFileExW((folder / "saved.b").wstring().c_str(), (folder / "mission.b").wstring().c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(read->text(), "as read");
    EXPECT_EQ(files::write_replacing_file(path("mission.b"), "edited").status, files::write_status::done);
    EXPECT_EQ(contents("mission.b"), "edited");
}

}  // namespace

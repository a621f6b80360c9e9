// The pages agree with the programs: the limits that the README, briefing-source(5) and
// drevolt(1) state are the source rules' own, the messages count as they do, and every man
// page's SEE ALSO names all the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "format/source_rules.h"

namespace {

namespace fs = std::filesystem;

const fs::path root = PROJECT_ROOT;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every run of spaces and line ends as one space: a statement may wrap anywhere.
std::string flowed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

const std::string limits = "tag holds at most " + std::to_string(format::tag_line_limit) +
                           " characters on its line, and a text at most " + std::to_string(format::text_raw_limit) +
                           " characters gathered from its lines, line ends included.";

TEST(pages, state_the_limits_of_the_source_rules) {
    for (const char* page : {"README.md", "man/briefing-source.5", "man/drevolt.1"}) {
        SCOPED_TRACE(page);
        const std::string text = flowed(contents(root / page));
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(limits), std::string::npos);
        // What the reads take, one more than the limits, is not a limit of its own.
        for (const std::size_t near : {format::tag_limit, format::text_capacity})
            EXPECT_EQ(text.find(" " + std::to_string(near) + " characters"), std::string::npos) << near;
    }
}

std::vector<assembler::diagnostic> diagnostics_of(const std::string& source) {
    std::ostringstream messages;
    try {
        return assembler::read_and_check(source, messages).diagnostics;
    } catch (const assembler::assembly_error& e) {
        return e.diagnostics;
    }
}

bool told(const std::vector<assembler::diagnostic>& found, const std::string& message) {
    return std::any_of(found.begin(), found.end(), [&](const auto& d) { return d.message.starts_with(message); });
}

TEST(pages, messages_count_as_the_pages_do) {
    const std::size_t tag = format::tag_line_limit + 1;
    EXPECT_TRUE(told(diagnostics_of(":tag_data\ntag=" + std::string(tag, 'x') + "\n:etag_data\n"),
                     "tag is " + std::to_string(tag) + " characters; at most " +
                         std::to_string(format::tag_line_limit) + " fit on its line"));

    // Lines of 100 characters and their line ends: the one that passes the limit is dropped.
    const std::size_t lines = format::text_raw_limit / 101 + 1, kept = 101 * (lines - 1);
    std::string text = ":text_data\ntext=";
    for (std::size_t k = 0; k < lines; ++k) text += std::string(100, 'y') + "\n";
    EXPECT_TRUE(told(diagnostics_of(text + "\n:etext_data\n"),
                     "text 1 gathers " + std::to_string(101 * lines) + " characters, line ends included; at most " +
                         std::to_string(format::text_raw_limit) + " fit, so it keeps the " + std::to_string(kept) +
                         " before the line that passes"));
}

TEST(pages, see_also_names_every_other_page) {
    std::vector<std::pair<std::string, std::string>> pages;  // name, section
    for (const auto& entry : fs::directory_iterator(root / "man"))
        pages.emplace_back(entry.path().stem().string(), entry.path().extension().string().substr(1));
    ASSERT_GE(pages.size(), 5u);
    for (const auto& [name, section] : pages) {
        SCOPED_TRACE(name + "(" + section + ")");
        const std::string text = contents(root / "man" / (name + "." + section));
        const std::size_t see_also = text.find("\n.Sh SEE ALSO\n");
        ASSERT_NE(see_also, std::string::npos);
        const std::string listed = text.substr(see_also, text.find("\n.Sh ", see_also + 1) - see_also);
        for (const auto& [other, other_section] : pages) {
            if (other == name) continue;
            EXPECT_NE(listed.find(".Xr " + other + " " + other_section), std::string::npos) << other;
        }
    }
}

}  // namespace

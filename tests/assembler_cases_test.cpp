// Runs every case file of cases/assembler through the assembler core: a source, the messages
// it prints, the located diagnostics drevolt puts on standard error, and either its error or
// its briefing file as a hand-written byte listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/writer.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

constexpr std::string_view case_file_name = "mission.b";  // the name diagnostics give the source

struct test_case {
    std::string source;
    std::string messages;
    std::string diagnostics;
    std::optional<std::string> error;
    std::optional<bytes> expected;
    std::optional<std::string> fixed;
};

// "\n" is a newline, "\\" a backslash; real line ends are only layout.
std::string unescape(const std::string& written) {
    std::string text;
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (written[k] == '\n') continue;
        if (written[k] == '\\' && k + 1 < written.size()) {
            const char e = written[++k];
            text += e == 'n' ? '\n' : e;
        } else {
            text += written[k];
        }
    }
    return text;
}

void put_word(bytes& out, long value) {
    const auto w = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
}

bytes parse_listing(const std::string& listing) {
    bytes out;
    for (std::size_t k = 0; k < listing.size();) {
        const char c = listing[k];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++k;
        } else if (c == '#') {
            k = listing.find('\n', k);
            if (k == std::string::npos) break;
        } else if (c == '"') {
            const std::size_t close = listing.find('"', k + 1);
            if (close == std::string::npos) throw std::runtime_error("unclosed quote");
            out.insert(out.end(), listing.begin() + static_cast<long>(k) + 1,
                       listing.begin() + static_cast<long>(close));
            k = close + 1;
        } else {
            std::size_t end = k;
            while (end < listing.size() && !std::isspace(static_cast<unsigned char>(listing[end])))
                ++end;
            const std::string token = listing.substr(k, end - k);
            k = end;
            if (token[0] == 'w') {
                put_word(out, std::stol(token.substr(1)));
                continue;
            }
            const auto star = token.find('*');
            const int value = std::stoi(token.substr(0, star), nullptr, 16);
            const long count = star == std::string::npos ? 1 : std::stol(token.substr(star + 1));
            if (token.size() < 2 || (star != std::string::npos && star != 2) || value > 255)
                throw std::runtime_error("bad token " + token);
            out.insert(out.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(value));
        }
    }
    return out;
}

test_case load_case(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::map<std::string, std::string> sections;
    std::string line, current;
    while (std::getline(file, line)) {
        if (line.rfind("== ", 0) == 0) {
            current = line.substr(3);
            sections[current];
        } else if (!current.empty()) {
            sections[current] += line + "\n";
        }
    }
    test_case c;
    c.source = sections["source"];
    c.messages = unescape(sections["messages"]);
    c.diagnostics = sections["diagnostics"];
    if (sections.count("error")) c.error = unescape(sections["error"]);
    if (sections.count("bytes")) c.expected = parse_listing(sections["bytes"]);
    if (sections.count("fixed")) c.fixed = sections["fixed"];
    return c;
}

std::string hex_around(const bytes& b, std::size_t at) {
    std::ostringstream out;
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t k = from; k < b.size() && k < at + 8; ++k) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x", b[k]);
        out << (k == at ? "[" : " ") << cell << (k == at ? "]" : "");
    }
    return out.str();
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ASSEMBLER_CASES))
        if (entry.path().extension() == ".case") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AssemblerCase : public testing::TestWithParam<std::string> {};

// A diagnostic's change to the source, with the message it mends.
struct fix_of {
    std::string message;
    assembler::source_fix fix;
    bool operator==(const fix_of&) const = default;
};

// What a case's source gives: messages, the error, the diagnostics rendered and their fixes, the
// bytes.
struct outcome {
    std::string messages;
    std::optional<std::string> error;
    std::string rendered;
    std::vector<fix_of> fixes;
    bytes written;
    bool operator==(const outcome&) const = default;
};

// The source with the fixes made, the last in the source first so that the offsets hold.
std::string with_fixes(std::string source, std::vector<fix_of> fixes) {
    std::sort(fixes.begin(), fixes.end(), [](const fix_of& a, const fix_of& b) { return a.fix.offset > b.fix.offset; });
    for (std::size_t k = 0; k < fixes.size(); ++k) {
        const auto& f = fixes[k].fix;
        EXPECT_TRUE(k == 0 || f.offset + f.length <= fixes[k - 1].fix.offset) << "fixes overlap";
        source.replace(f.offset, f.length, f.text);
    }
    return source;
}

// How a case is read: the briefing file written by `meanwhile`, on its own thread beside the
// checks or after them, as drevolt writes it; the records read ahead in pieces or in turn.
struct way {
    const char* name;
    bool beside_the_checks;
    assembler::read_ahead_plan ahead;
    bool texts_in_source = false;
};

// Every record a piece of its own, on up to 8 threads: each guess the reading ahead makes is
// tried, and taken wherever it fits.
constexpr assembler::read_ahead_plan in_pieces{0, 1, 8};
constexpr way in_turn{"in turn", false, {0, 1, 1}};
constexpr way other_ways[] = {{"beside the checks", true, {0, 1, 1}},
                               {"in pieces", false, in_pieces},
                               {"with its texts left in the source", true, {0, 1, 1}, true},
                               {"in pieces, its texts left in the source", true, in_pieces, true}};

outcome assemble_case(const test_case& c, const way& w) {
    outcome o;
    std::ostringstream messages;
    std::vector<assembler::diagnostic> diagnostics;
    try {
        assembler::reading_options options;
        options.meanwhile = [&](const format::mission& m, const assembler::texts_in_source* texts) {
            o.written = assembler::write_briefing(m, texts);
        };
        options.texts_in_source = w.texts_in_source;
        options.beside_from = w.beside_the_checks ? 0 : std::string::npos;
        options.ahead = w.ahead;
        auto checked = assembler::read_and_check(c.source, messages, options);
        diagnostics = std::move(checked.diagnostics);
    } catch (const assembler::assembly_error& e) {
        o.error = e.what();
        diagnostics = e.diagnostics;
    }
    for (const auto& d : diagnostics) {
        o.rendered += assembler::render(d, case_file_name);
        if (d.fix) o.fixes.push_back({d.message, *d.fix});
    }
    o.messages = messages.str();
    return o;
}

TEST_P(AssemblerCase, PrintsAndWritesWhatTheCaseSays) {
    const test_case c = load_case(fs::path(ASSEMBLER_CASES) / (GetParam() + ".case"));
    ASSERT_FALSE(c.error && c.expected) << "a case has an error, bytes, or neither";
    const outcome o = assemble_case(c, in_turn);
    EXPECT_EQ(o.messages, c.messages);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.rendered, c.diagnostics);
    for (const way& w : other_ways) EXPECT_TRUE(assemble_case(c, w) == o) << "read " << w.name << ", the case gives something else";
    if (c.error) {
        EXPECT_TRUE(o.written.empty()) << "a source with an error was written";
    }
    const bytes& written = o.written;
    if (!c.expected) return;
    const bytes& expected = *c.expected;
    const auto [mine, theirs] =
        std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(mine - written.begin());
    EXPECT_TRUE(mine == written.end() && theirs == expected.end())
        << "first difference at byte " << at << " (file " << written.size() << " bytes, listing "
        << expected.size() << ")\n  written: " << hex_around(written, at)
        << "\n  listing: " << hex_around(expected, at);
}

// A case whose diagnostics know their fixes shows its source with them made; each fix alone
// makes its diagnostic go.
TEST_P(AssemblerCase, EachFixMendsWhatItsDiagnosticSays) {
    const test_case c = load_case(fs::path(ASSEMBLER_CASES) / (GetParam() + ".case"));
    const outcome o = assemble_case(c, in_turn);
    ASSERT_EQ(o.fixes.empty(), !c.fixed) << "a case shows its source fixed when, and only when, it has fixes";
    if (!c.fixed) return;
    EXPECT_EQ(with_fixes(c.source, o.fixes), *c.fixed);
    for (const auto& f : o.fixes) {
        SCOPED_TRACE(f.fix.title);
        EXPECT_FALSE(f.fix.title.empty());
        test_case mended;
        mended.source = with_fixes(c.source, {f});
        EXPECT_EQ(assemble_case(mended, in_turn).rendered.find(f.message), std::string::npos) << "the fix did not mend it";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AssemblerCase, testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

}  // namespace

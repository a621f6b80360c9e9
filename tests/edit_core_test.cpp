// The edit core in memory: a table of edits on a small source, plain and with CR LF line ends,
// and random edits on random and realistic sources, each read back to exactly its change.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assembler/assemble.h"
#include "bench/realistic_source.h"
#include "edit/edit.h"
#include "edit/edit_forms.h"
#include "format/source_rules.h"
#include "tests/debrief_random_source.h"

namespace {

// Turns lists of words into edits, applies them to sources held in strings and compares what comes
// back. The table and the hand-written cases go through applied and state the expected text
// outright or build it by string replacement. The random tests take another way: random_edits
// plans an edit and makes the same change on the parsed mission, then check_random_edits compares
// that mission with the one read from the edited source, and the untouched lines byte for byte. A
// refusal is a result to check like any other, not a failure of the test.
const std::string small_source =
    ":setup\n"
    "  number_of_coordinate_sets=1\n"
    ":esetup\n"
    ":object_data\n"
    "  :object\n"
    "    name=Red Leader\n"
    "    coords0=100, 200, 0\n"
    "  :eobject\n"
    ":eobject_data\n"
    ":page_data\n"
    "  :page\n"
    "    view_coord_set=0\n"
    "    :commands\n"
    "\theader=0 1\n"
    "\tcenter=0  0,0\n"
    "\tzoom=10 64 64\n"
    "\ta_tag=40 0 -120 52\n"
    "\tend_cmds=400  --\n"
    "    :ecommands\n"
    "  :epage\n"
    "  :page\n"
    "    :commands\n"
    "    :ecommands\n"
    "  :epage\n"
    ":epage_data\n"
    ":tag_data\n"
    "tag=Red Leader\n"
    ":etag_data\n"
    ":text_data\n"
    "text=OPERATION ^NIGHTFALL^\n"
    " at dawn.\n"
    "\n"
    "text=Second\n"
    "\n"
    ":etext_data\n"
    ":efile\n"
    "notes:  kept as they stand";

struct edit_case {
    std::vector<std::string_view> words;
    // Each line that changes, as it was and as it becomes ("" for none: a line added or gone).
    std::vector<std::pair<std::string, std::string>> lines;
    std::string refused = "";  // a part of the reason, when it is refused
    std::string_view source = small_source;  // what it edits
};

// The last text empty, right before the key that ends the section.
const std::string empty_text_last = [] {
    std::string s = small_source;
    return s.replace(s.find("text=Second\n\n"), 13, "text=\n");
}();

const edit_case edit_cases[] = {
    {{"shift", "1", "10", "5"}, {{"\tzoom=10 64 64\n", "\tzoom=15 64 64\n"}, {"\ta_tag=40 0", "\ta_tag=45 0"}, {"end_cmds=400", "end_cmds=405"}}},
    {{"shift", "1", "40", "-40"}, {}, "command 3 would move to 0, before command 2 at 10"},
    {{"shift", "1", "0", "-1"}, {}, "command 0 at 0 would move to -1, outside 0 to 65535"},
    {{"shift", "3", "0", "1"}, {}, "page 3 does not exist: the mission has 2 pages (pages count from 1)"},
    {{"shift", "1", "500", "10"}, {}, "page 1 has no command to move at or after 500"},
    {{"shift", "1", "0", "0"}, {}, "a shift of 0 ticks changes nothing"},
    // Seconds, as --at reads them: 0.55 s is 10.01 ticks, 0.3 s 5.46, -2.2 s -40.04, toward zero.
    {{"shift", "1", "0.55s", "0.3s"}, {{"\tzoom=10 64 64\n", "\tzoom=15 64 64\n"}, {"\ta_tag=40 0", "\ta_tag=45 0"}, {"end_cmds=400", "end_cmds=405"}}},
    {{"shift", "1", "2.2s", "-2.2s"}, {}, "command 3 would move to 0, before command 2 at 10"},
    {{"shift", "1", "10", "2 s"}, {}, "shift PAGE FROM BY: BY '2 s' is not a time in ticks or seconds (2s, 1.5s)"},
    {{"shift", "1", "s", "1"}, {}, "FROM 's' is not a time"},
    {{"time", "1", "2", "2.2s"}, {{"\tzoom=10 64 64\n", "\tzoom=40 64 64\n"}}},
    {{"move", "1", "3", "7s", "-8"}, {}, "X '7s' is not a whole number"},
    {{"time", "1", "2", "40"}, {{"\tzoom=10 64 64\n", "\tzoom=40 64 64\n"}}},
    {{"time", "1", "2", "0"}, {{"\tzoom=10 64 64\n", "\tzoom=0 64 64\n"}}},  // the time of the one ahead
    {{"time", "1", "4", "65535"}, {{"end_cmds=400", "end_cmds=65535"}}},
    {{"time", "1", "4", "65536"}, {}, "65536 is outside 0 to 65535"},
    {{"time", "1", "2", "41"}, {}, "command 2 at 41 would come after command 3 at 40"},
    {{"time", "1", "5", "0"}, {}, "page 1 has no command 5: it has 5 commands (commands count from 0)"},
    {{"move", "1", "3", "7", "-8"}, {{"\ta_tag=40 0 -120 52\n", "\ta_tag=40 0 7 -8\n"}}},
    {{"move", "1", "1", "7", "8"}, {}, "command 1 (center) places no tag"},
    {{"move", "1", "3", "40000", "8"}, {}, "X 40000 is outside -32768 to 32767"},
    {{"move", "1", "3", "32767", "-32768"}, {{"\ta_tag=40 0 -120 52\n", "\ta_tag=40 0 32767 -32768\n"}}},
    {{"move", "1", "3", "32768", "0"}, {}, "X 32768 is outside -32768 to 32767"},
    {{"move", "1", "3", "0", "-32769"}, {}, "Y -32769 is outside -32768 to 32767"},
    {{"shift", "1", "400", "65135"}, {{"end_cmds=400", "end_cmds=65535"}}},
    {{"shift", "1", "400", "65136"}, {}, "would move to 65536, outside 0 to 65535"},
    {{"set", "1", "1", "center=0 -5 5"}, {{"\tcenter=0  0,0\n", "\tcenter=0 -5 5\n"}}},
    {{"set", "1", "2", "zoom=10 64"}, {}, "the edited source would not read"},
    // The rest of the line that nothing reads goes with the command.
    {{"set", "1", "4", "end_cmds=500"}, {{"\tend_cmds=400  --\n", "\tend_cmds=500\n"}}},
    {{"set", "1", "2", "zom=10 64 64"}, {}, "unknown command 'zom'"},
    {{"insert", "1", "1", "clear_tags=0"}, {{"\tcenter=0  0,0\n", "\tclear_tags=0\n\tcenter=0  0,0\n"}}},
    {{"insert", "1", "5", "clear_text=400"}, {{"\tend_cmds=400  --\n", "\tend_cmds=400  --\n\tclear_text=400\n"}}},
    {{"insert", "2", "0", "end_cmds=0"}, {{"    :commands\n    :ecommands\n  :epage\n:epage_data", "    :commands\n    end_cmds=0\n    :ecommands\n  :epage\n:epage_data"}}},
    {{"insert", "1", "1", "header=0 1\nmain=0 2"}, {}, "a command is one line"},
    {{"insert", "1", "5", "clear_text=21.98s"}, {{"\tend_cmds=400  --\n", "\tend_cmds=400  --\n\tclear_text=400\n"}}},
    {{"set", "1", "2", "zoom=1.1s 64 64"}, {{"\tzoom=10 64 64\n", "\tzoom=20 64 64\n"}}},
    {{"delete", "1", "1"}, {{"\tcenter=0  0,0\n", ""}}},
    {{"tag", "0", "Gold Wing"}, {{"tag=Red Leader\n", "tag=Gold Wing\n"}}},
    {{"tag", "1", "x"}, {}, "tag 1 does not exist: the mission has 1 tag (tags count from 0)"},
    {{"tag", "0", std::string_view("a\x1a")}, {}, "a source cannot hold byte 13 or 26"},
    {{"text", "1", "NEW ^WORDS^\n at noon"}, {{"text=OPERATION ^NIGHTFALL^\n at dawn.\n", "text=NEW ^WORDS^\n at noon\n"}}},
    {{"text", "1", "one ^caret"}, {}, "its carets would switch the highlight of the texts after it"},
    {{"text", "2", "Last ^one"}, {{"text=Second\n", "text=Last ^one\n"}}},
    {{"text", "1", "a\n\nb"}, {}, "the edited source would"},
    {{"text", "3", "x"}, {}, "text 3 does not exist: the mission has 2 texts (texts count from 1)"},
    {{"text", "2", "Now ^words^"}, {{"text=\n:etext_data", "text=Now ^words^\n\n:etext_data"}}, "", empty_text_last},
};

// Expects text with bare newlines: a CR already there would be doubled.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Puts to in the place of from and fails the test unless from occurs exactly once, so that a row
// of the table cannot quietly change the wrong line. It returns a value, which rules out the
// ASSERT macros, so the replacement is guarded by hand.
std::string replaced_once(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // When from was not found, at + 1 wraps round to 0 and this searches the whole text again,
    // finding nothing, so only the check above fails.
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "not unique: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Words that name no edit come back from edit_of as a plain string. Wrapping it as a refusal gives
// the tests a single result type, whether the words or the source were at fault.
edit::outcome applied(std::string_view source, const std::vector<std::string_view>& words) {
    auto named = edit::edit_of(words);
    if (const auto* why = std::get_if<std::string>(&named)) return edit::refusal{*why};
    return edit::apply(source, std::get<edit::any_edit>(named));
}

TEST(edit_core, EachEditChangesExactlyItsLinesWithEitherLineEnd) {
    for (const bool crlf : {false, true}) {
        for (const auto& c : edit_cases) {
            const std::string source = crlf ? with_crlf(c.source) : std::string(c.source);
            std::string name;
            for (const auto w : c.words) name += std::string(w) + " ";
            SCOPED_TRACE(name + (crlf ? "(CR LF)" : ""));
            const auto result = applied(source, c.words);
            if (!c.refused.empty()) {
                const auto* why = std::get_if<edit::refusal>(&result);
                ASSERT_NE(why, nullptr);
                EXPECT_NE(why->reason.find(c.refused), std::string::npos) << why->reason;
                continue;
            }
            const auto* done = std::get_if<edit::edited>(&result);
            ASSERT_NE(done, nullptr) << std::get<edit::refusal>(result).reason;
            std::string expected(c.source);
            for (const auto& [from, to] : c.lines) expected = replaced_once(expected, from, to);
            EXPECT_EQ(done->source, crlf ? with_crlf(expected) : expected);
        }
    }
}

// Each kind of edit has its one name, which makes it.
TEST(edit_core, EveryKindOfEditHasAName) {
    std::vector<int> named(std::variant_size_v<edit::any_edit>);
    for (const auto& form : edit::forms) ++named[form.make({}, {}).index()];
    EXPECT_EQ(named, std::vector<int>(named.size(), 1));
}

// The last line without a newline stays so, whether a command goes after it or it goes.
TEST(edit_core, ALastLineWithoutANewlineStaysSo) {
    // The commands block is left open to the end of the text, so that a command is the very last
    // line.
    const std::string source = ":page_data\n:page\n:commands\n  header=0 1\n  end_cmds=10";
    const auto inserted = applied(source, {"insert", "1", "2", "clear_text=10"});
    ASSERT_TRUE(std::holds_alternative<edit::edited>(inserted));
    // The new line brings its own newline before it instead of after it, and takes the indent of
    // the command above.
    EXPECT_EQ(std::get<edit::edited>(inserted).source, source + "\n  clear_text=10");
    const auto deleted = applied(source, {"delete", "1", "1"});
    ASSERT_TRUE(std::holds_alternative<edit::edited>(deleted));
    // Deleting the last line must also take the newline in front of it, or the result would end in
    // a newline that the source did not have.
    EXPECT_EQ(std::get<edit::edited>(deleted).source, ":page_data\n:page\n:commands\n  header=0 1");
    const auto crlf = applied(with_crlf(source), {"delete", "1", "1"});
    ASSERT_TRUE(std::holds_alternative<edit::edited>(crlf));
    // Here both bytes before the last line go; a CR left behind would show up as a difference.
    EXPECT_EQ(std::get<edit::edited>(crlf).source, with_crlf(":page_data\n:page\n:commands\n  header=0 1"));
}

// A command set stands where the old one stood, up to the next key on its line: the character
// right after the last digit is read with the number (a letter too), and what no key holds is
// skipped. Set again, it replaces itself and nothing changes.
TEST(edit_core, ASetMadeTwiceChangesNothingTheSecondTime) {
    // In the second row the old command reaches up to end_cmds, its trailing space included. The
    // command put in its place therefore ends in a space of its own, and end_cmds=9 stays on the
    // line as a separate command.
    const struct {
        std::string line, command, made;
    } cases[] = {
        {"  zoom=0 48 words 1\n", "zoom=0 1 1V\a--", "  zoom=0 1 1V\a--\n"},
        {"  zoom=0 48 4 end_cmds=9\n", "zoom=0 - -=-- ", "  zoom=0 - -=-- end_cmds=9\n"},
    };
    for (const auto& c : cases) {
        const std::string head = ":page_data\n:page\n:commands\n", tail = "  end_cmds=10\n";
        const auto once = applied(head + c.line + tail, {"set", "1", "0", c.command});
        ASSERT_TRUE(std::holds_alternative<edit::edited>(once)) << std::get<edit::refusal>(once).reason;
        const std::string& made = std::get<edit::edited>(once).source;
        EXPECT_EQ(made, head + c.made + tail);
        // The second set runs on the result of the first. Were the end of the command found
        // differently on rereading, bytes would be lost or left over here.
        const auto twice = applied(made, {"set", "1", "0", c.command});
        ASSERT_TRUE(std::holds_alternative<edit::edited>(twice)) << std::get<edit::refusal>(twice).reason;
        EXPECT_EQ(std::get<edit::edited>(twice).source, made) << c.line;
    }
}

// A source with an error is refused at its error, located.
TEST(edit_core, ASourceThatDoesNotReadIsRefusedAtItsError) {
    const std::string source = small_source.substr(0, small_source.find("    view_coord_set")) + "    nonsense=1\n" +
                               small_source.substr(small_source.find("    view_coord_set"));
    const auto result = applied(source, {"tag", "0", "x"});
    const auto* why = std::get_if<edit::refusal>(&result);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->reading, edit::refusal::failed::source);
    // The diagnostics carry a level, so the first one that is an error is looked for rather than
    // the first in the list.
    const auto error = std::find_if(why->diagnostics.begin(), why->diagnostics.end(),
                                    [](const auto& d) { return d.level == assembler::severity::error; });
    ASSERT_NE(error, why->diagnostics.end());
    EXPECT_EQ(error->line, 12u);
    EXPECT_NE(why->reason.find("line 12"), std::string::npos) << why->reason;
}

// ---- random edits ------------------------------------------------------------------------------

format::mission mission_of(std::string_view source) {
    std::ostringstream messages;
    return assembler::read_source(source, messages);
}

// Lines counted from 0.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Gives the line, counted from 0, that holds the byte at the given offset, by counting the
// newlines before it. The offset must not lie beyond the end of text.
std::size_t line_of(std::string_view text, std::size_t at) {
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// What a random edit is and what it must leave: the mission read back, and the lines of the old
// source it may change (the rest stays byte for byte).
struct planned {
    std::vector<std::string> words;
    format::mission expected;
    std::vector<std::size_t> lines;  // of the source as read, which shares its line numbers
    bool adds_lines = false;
    std::size_t kind = 0;  // its alternative of edit::any_edit
};

// How many edits of each kind were made.
using made_edits = std::array<int, std::variant_size_v<edit::any_edit>>;

// Draws edits at random that must be made: the kind among every alternative of `edit::any_edit`,
// each as likely, so a new kind of edit does not compile here until it has a way to be drawn;
// each within what the edit allows (times in order, a tag moved by a tag command).
class random_edits {
public:
    random_edits(std::uint32_t seed) : rng_(seed) {}

    std::optional<planned> next(std::string_view text, const assembler::checked_mission& old) {
        using drawer = std::optional<planned> (random_edits::*)(std::string_view, const assembler::checked_mission&);
        static constexpr auto kinds = []<std::size_t... k>(std::index_sequence<k...>) {
            return std::array<drawer, sizeof...(k)>{&random_edits::next_of<std::variant_alternative_t<k, edit::any_edit>>...};
        }(std::make_index_sequence<std::variant_size_v<edit::any_edit>>{});
        const auto kind = static_cast<std::size_t>(pick(0, static_cast<int>(kinds.size()) - 1));
        auto p = (this->*kinds[kind])(text, old);
        if (p) p->kind = kind;
        return p;
    }

private:
    // An edit of one command: the command drawn, and where the source holds it.
    struct command_drawn {
        std::string_view text;
        const assembler::checked_mission& old;
        std::vector<format::command>& commands;  // of the mission expected
        std::size_t page, index, line;
        std::string page_word, index_word;
    };
    template <typename kind>
    static constexpr bool of_a_command = !std::is_same_v<kind, edit::tag_words> && !std::is_same_v<kind, edit::text_words>;

    template <typename kind>
    std::optional<planned> next_of(std::string_view text, const assembler::checked_mission& old) {
        planned p{{}, old.mission, {}};
        if constexpr (of_a_command<kind>) {
            std::vector<std::size_t> pages;
            for (std::size_t k = 0; k < old.mission.pages.size() && k < old.where.pages.size(); ++k)
                if (!old.mission.pages[k].commands.empty()) pages.push_back(k);
            if (pages.empty()) return std::nullopt;
            const std::size_t page = pages[static_cast<std::size_t>(pick(0, static_cast<int>(pages.size()) - 1))];
            auto& commands = p.expected.pages[page].commands;
            const auto index = static_cast<std::size_t>(pick(0, static_cast<int>(commands.size()) - 1));
            command_drawn c{text, old, commands, page, index, line_of(text, old.where.pages[page].command(index)),
                            std::to_string(page + 1), std::to_string(index)};
            p.lines = {c.line};
            if (!drawn(std::type_identity<kind>{}, c, p)) return std::nullopt;
        } else if (!drawn(std::type_identity<kind>{}, text, old, p)) {
            return std::nullopt;
        }
        return p;
    }

    static long time(format::word w) { return static_cast<long>(static_cast<std::uint16_t>(w)); }
    // The times a command at `index` may take, between the one ahead of it and the one behind
    // (`behind` the index of that one); nothing when they are out of order.
    static std::optional<std::pair<int, int>> times_between(const std::vector<format::command>& commands, std::size_t index,
                                                            std::size_t behind) {
        const long lo = index > 0 ? time(commands[index - 1].time) : 0;
        const long hi = behind < commands.size() ? time(commands[behind].time) : 65535;
        if (lo > hi) return std::nullopt;
        return std::pair{static_cast<int>(lo), static_cast<int>(hi)};
    }

    bool drawn(std::type_identity<edit::shift_commands>, command_drawn& c, planned& p) {
        // Earlier as far as the first command moved may go (to 0, or to the one ahead of it that
        // stays), later up to 65535.
        const long from = time(c.commands[c.index].time);
        long earliest = -from, latest = 65535;
        for (std::size_t k = 0; k < c.commands.size(); ++k) {
            const long t = time(c.commands[k].time);
            if (t < from) continue;
            earliest = std::max(earliest, -t);
            if (k > 0 && time(c.commands[k - 1].time) < from) earliest = std::max(earliest, time(c.commands[k - 1].time) - t);
            latest = std::min(latest, 65535 - t);
        }
        if (earliest > latest) return false;
        const long by = pick(static_cast<int>(std::max(earliest, -300L)), static_cast<int>(std::min(latest, 300L)));
        if (by == 0) return false;  // changes nothing
        p.words = {"shift", c.page_word, std::to_string(from), std::to_string(by)};
        for (std::size_t k = 0; k < c.commands.size(); ++k) {
            if (time(c.commands[k].time) < from) continue;
            c.commands[k].time = static_cast<format::word>(time(c.commands[k].time) + by);
            p.lines.push_back(line_of(c.text, c.old.where.pages[c.page].command(k)));
        }
        return true;
    }
    bool drawn(std::type_identity<edit::time_command>, command_drawn& c, planned& p) {
        const auto between = times_between(c.commands, c.index, c.index + 1);
        if (!between) return false;
        const long t = pick(between->first, between->second);
        p.words = {"time", c.page_word, c.index_word, std::to_string(t)};
        c.commands[c.index].time = static_cast<format::word>(t);
        return true;
    }
    bool drawn(std::type_identity<edit::move_tag>, command_drawn& c, planned& p) {
        const auto op = static_cast<std::size_t>(static_cast<std::uint16_t>(c.commands[c.index].op));
        if (op > format::highest_op || format::command_index[op] < 0 ||
            format::commands[static_cast<std::size_t>(format::command_index[op])].names != format::record::tag)
            return false;
        const int x = pick(-32768, 32767), y = pick(-3000, 3000);
        p.words = {"move", c.page_word, c.index_word, std::to_string(x), std::to_string(y)};
        c.commands[c.index].arguments[1] = static_cast<format::word>(x);
        c.commands[c.index].arguments[2] = static_cast<format::word>(y);
        return true;
    }
    bool drawn(std::type_identity<edit::set_command>, command_drawn& c, planned& p) {
        const auto between = times_between(c.commands, c.index, c.index + 1);
        if (!between) return false;
        const auto command = some_command(*between);
        if (!command) return false;
        p.words = {"set", c.page_word, c.index_word, command->second};
        c.commands[c.index] = command->first;
        return true;
    }
    bool drawn(std::type_identity<edit::insert_command>, command_drawn& c, planned& p) {
        const auto between = times_between(c.commands, c.index, c.index);
        if (!between) return false;
        const auto command = some_command(*between);
        if (!command) return false;
        p.words = {"insert", c.page_word, c.index_word, command->second};
        c.commands.insert(c.commands.begin() + static_cast<long>(c.index), command->first);
        p.adds_lines = true;
        return true;
    }
    bool drawn(std::type_identity<edit::delete_command>, command_drawn& c, planned& p) {
        p.words = {"delete", c.page_word, c.index_word};
        c.commands.erase(c.commands.begin() + static_cast<long>(c.index));
        p.adds_lines = true;
        return true;
    }
    bool drawn(std::type_identity<edit::tag_words>, std::string_view text, const assembler::checked_mission& old, planned& p) {
        if (old.mission.tags.empty()) return false;
        const auto k = static_cast<std::size_t>(pick(0, static_cast<int>(old.mission.tags.size()) - 1));
        // A tag that fills its line: one too long for it leaves its rest to be read as more.
        const std::size_t end = old.where.tags[k] + old.mission.tags[k].size();
        if (end < text.size() && text[end] != '\n') return false;
        const std::string words = some_words(pick(0, 60));
        p.words = {"tag", std::to_string(k), words};
        p.expected.tags[k] = words;
        p.lines = {line_of(text, old.where.tags[k])};
        return true;
    }
    bool drawn(std::type_identity<edit::text_words>, std::string_view text, const assembler::checked_mission& old, planned& p) {
        if (old.mission.texts.empty()) return false;
        const auto& where = old.where;
        const auto k = static_cast<std::size_t>(pick(0, static_cast<int>(old.mission.texts.size()) - 1));
        std::string words = some_words(pick(1, 70)) + "\n " + some_words(pick(1, 70));
        const std::string_view raw = text.substr(where.texts[k], where.paragraphs[k].size);
        bool highlighted = where.paragraphs[k].highlighted;
        // The texts after it keep their highlight: a caret where the old words switched it.
        bool old_after = highlighted, new_after = highlighted;
        format::caret_pass(raw, old_after);
        format::caret_pass(words, new_after);
        if (old_after != new_after) words.insert(words.find('\n'), "^");
        p.words = {"text", std::to_string(k + 1), words};
        p.expected.texts[k] = format::caret_pass(words + (raw.ends_with('\n') ? "\n" : ""), highlighted);
        for (std::size_t l = line_of(text, where.texts[k]); l <= line_of(text, where.texts[k] + raw.size() - 1); ++l)
            p.lines.push_back(l);
        p.adds_lines = true;
        return true;
    }

    // A command of the table at a time between those given, and its source form (none for an op
    // the source cannot name).
    std::optional<std::pair<format::command, std::string>> some_command(std::pair<int, int> times) {
        const auto& entry = format::commands[static_cast<std::size_t>(pick(1, format::commands.size() - 1))];
        if (entry.keyword.empty()) return std::nullopt;
        format::command c{static_cast<format::word>(pick(times.first, std::min(times.second, times.first + 500))), entry.op, {}};
        std::string command = std::string(entry.keyword) + "=" + std::to_string(c.time);
        for (int a = 0; a < entry.arguments; ++a) {
            c.arguments[static_cast<std::size_t>(a)] = static_cast<format::word>(pick(0, 40));
            command += (a % 2 ? ", " : " ") + std::to_string(c.arguments[static_cast<std::size_t>(a)]);
        }
        return std::pair{c, std::move(command)};
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::string some_words(int length) {
        std::string out;
        for (int k = 0; k < length; ++k) out += static_cast<char>(pick(0, 5) == 0 ? ' ' : pick('a', 'z'));
        return out;
    }
    std::mt19937 rng_;
};

// Every edit drawn is made, reads back as the old mission with exactly its change, and leaves
// every line but those it names byte for byte.
void check_random_edits(const std::string& source, std::uint32_t seed, int edits, made_edits& made) {
    std::ostringstream messages;
    const auto old = assembler::read_and_check(source, messages);
    const assembler::source as_read(source);
    random_edits random(seed);
    for (int k = 0; k < edits; ++k) {
        auto p = random.next(as_read.text, old);
        if (!p) continue;
        std::vector<std::string_view> words(p->words.begin(), p->words.end());
        std::string name;
        for (const auto& w : p->words) name += w + " ";
        SCOPED_TRACE(name);
        const auto result = applied(source, words);
        if (const auto* why = std::get_if<edit::refusal>(&result)) {
            ADD_FAILURE() << "a legal edit refused: " << why->reason;
            continue;
        }
        ++made[p->kind];
        const std::string& after = std::get<edit::edited>(result).source;
        EXPECT_TRUE(mission_of(after) == p->expected);
        // The lines outside those named are the same, before and after them.
        const auto old_lines = lines_of(source), new_lines = lines_of(after);
        const std::size_t first = *std::min_element(p->lines.begin(), p->lines.end());
        const std::size_t last = *std::max_element(p->lines.begin(), p->lines.end());
        for (std::size_t l = 0; l < first; ++l) ASSERT_EQ(old_lines[l], new_lines[l]) << "line " << l + 1;
        const std::size_t after_old = old_lines.size() - last - 1;
        ASSERT_GE(new_lines.size(), after_old);
        if (!p->adds_lines) {
            ASSERT_EQ(new_lines.size(), old_lines.size());
        }
        for (std::size_t l = 0; l < after_old; ++l)
            ASSERT_EQ(old_lines[old_lines.size() - 1 - l], new_lines[new_lines.size() - 1 - l]) << "line " << old_lines.size() - l;
        if (p->adds_lines) continue;
        for (std::size_t l = first; l <= last; ++l) {
            if (std::find(p->lines.begin(), p->lines.end(), l) == p->lines.end()) {
                ASSERT_EQ(old_lines[l], new_lines[l]);
            }
        }
    }
}

// Some of every kind made, and many in all.
void expect_every_kind(const made_edits& made, int at_least) {
    for (std::size_t kind = 0; kind < made.size(); ++kind) EXPECT_GT(made[kind], 0) << "no edit of kind " << kind;
    EXPECT_GT(std::accumulate(made.begin(), made.end(), 0), at_least);
}

TEST(edit_core, RandomEditsOnRandomSourcesChangeExactlyWhatTheyName) {
    made_edits made{};
    for (std::uint32_t seed = 0; seed < 150; ++seed) {
        SCOPED_TRACE(seed);
        std::string source = debrief_test::random_source(seed).source();
        if (seed % 2) source = with_crlf(source);
        if (!debrief_test::assembled(source)) continue;
        check_random_edits(source, seed, 8, made);
    }
    expect_every_kind(made, 200);
}

TEST(edit_core, RandomEditsOnRealisticSourcesChangeExactlyWhatTheyName) {
    made_edits made{};
    // The largest is read ahead in pieces where the machine has processors to spare.
    for (const std::size_t size : {20000u, 120000u, 2000000u}) {
        for (const bool crlf : {false, true}) {
            SCOPED_TRACE(size);
            const std::string plain = bench::realistic_source(size);
            check_random_edits(crlf ? with_crlf(plain) : plain, static_cast<std::uint32_t>(size + crlf), size > 1000000 ? 6 : 20, made);
        }
    }
    expect_every_kind(made, 50);
}

}  // namespace

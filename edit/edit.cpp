#include "edit/edit.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>

#include "assembler/assemble.h"
#include "assembler/raw_places.h"
#include "format/source_rules.h"

namespace edit {
namespace {

using assembler::diagnostic;
using format::mission;
using format::word;

// The source as the assembler reads it, or why it does not read.
struct reading {
    std::optional<assembler::checked_mission> checked;
    std::vector<diagnostic> diagnostics;  // when it does not
    std::string error;                    // the error's message
};

reading read(std::string_view source) {
    std::ostream unheard(nullptr);  // the old tool's lines: the diagnostics say the same
    try {
        return {assembler::read_and_check(source, unheard), {}, {}};
    } catch (const assembler::assembly_error& error) {
        const diagnostic* first = assembler::first_error(error.diagnostics);
        std::string what = first ? "line " + std::to_string(first->line) + ": " + first->message : error.what();
        while (!what.empty() && what.back() == '\n') what.pop_back();
        return {std::nullopt, error.diagnostics, what};
    }
}

// Bytes of the source as read, from `from` up to `to`, that become `text`.
struct replacement {
    std::size_t from, to;
    std::string text;
};

// An edit worked out: what to write and the mission that must be read back.
struct change {
    std::vector<replacement> replacements;
    mission expected;
};

using plan = std::variant<change, refusal>;

refusal refused(std::string reason) { return {std::move(reason)}; }

// A reading that failed, of the source given or of the edited one, with its diagnostics.
refusal refused_reading(refusal::failed which, std::string_view said, reading& r) {
    refusal why = refused(std::string(said) + r.error);
    why.reading = which;
    why.diagnostics = std::move(r.diagnostics);
    return why;
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// What the edits look at: the raw bytes, the same as read, the mission and where it stands.
struct context {
    std::string_view raw;
    const assembler::source& as_read;
    std::string_view text;  // as read
    const assembler::checked_mission& old;
    const assembler::raw_places& places;
};

std::size_t line_end(std::string_view text, std::size_t at) { return std::min(text.find('\n', at), text.size()); }

// The line end the source uses at the line holding `at`: CR LF where that line has it.
std::string line_end_at(const context& c, std::size_t at) {
    const std::size_t end = line_end(c.text, at);
    if (end == c.text.size()) {
        // The last line: the line before it tells, if any.
        if (end == 0 || c.text.rfind('\n', end - 1) == std::string_view::npos) return "\n";
        return line_end_at(c, c.text.rfind('\n', end - 1));
    }
    const std::size_t raw_end = c.places.raw_of(end);
    return raw_end > 0 && c.raw[raw_end - 1] == format::carriage_return ? "\r\n" : "\n";
}

std::optional<refusal> no_page(const context& c, long page) {
    const std::size_t pages = c.old.mission.pages.size();
    if (page >= 1 && static_cast<std::size_t>(page) <= pages && static_cast<std::size_t>(page) <= c.old.where.pages.size())
        return std::nullopt;
    return refused("page " + std::to_string(page) + " does not exist: the mission has " + counted(pages, "page", "pages") +
                   " (pages count from 1)");
}

// Command `index` of the page, or why there is none; `past_last` admits the place after the last.
std::optional<refusal> no_command(const context& c, long page, long index, bool past_last = false) {
    if (auto none = no_page(c, page)) return none;
    const std::size_t n = c.old.mission.pages[static_cast<std::size_t>(page - 1)].commands.size();
    if (index >= 0 && (static_cast<std::size_t>(index) < n || (past_last && static_cast<std::size_t>(index) == n)))
        return std::nullopt;
    return refused("page " + std::to_string(page) + " has no command " + std::to_string(index) + ": it has " +
                   counted(n, "command", "commands") + " (commands count from 0)");
}

std::optional<refusal> outside(std::string_view what, long value, long low, long high) {
    if (value >= low && value <= high) return std::nullopt;
    return refused(std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
                   std::to_string(high));
}

// A time is a word read from 0 to 65535, a position a signed word.
constexpr long highest_time = std::numeric_limits<std::uint16_t>::max();
constexpr long lowest_position = std::numeric_limits<word>::min(), highest_position = std::numeric_limits<word>::max();

long time_of(word w) { return static_cast<long>(static_cast<std::uint16_t>(w)); }

// Where the numbers of a command stand, as the scanner reads them from where reading its keyword
// began: the first `count`; none when the input ends before one.
std::optional<std::vector<replacement>> numbers_of(const context& c, std::size_t read_from, int count) {
    assembler::source in(c.as_read, read_from, nullptr);
    assembler::read_keyword(in);
    const auto starts = assembler::number_starts(c.as_read, in.position, count);
    if (starts.size() < static_cast<std::size_t>(count)) return std::nullopt;
    std::vector<replacement> places;
    for (const std::size_t at : starts) {
        std::size_t end = at + 1;
        while (end < c.text.size() && c.text[end] >= '0' && c.text[end] <= '9') ++end;
        places.push_back({at, end, {}});
    }
    return places;
}

struct command_place {
    std::size_t begins;
    std::vector<replacement> numbers;  // time first
};

std::variant<command_place, refusal> place_of(const context& c, long page, long index) {
    const auto p = static_cast<std::size_t>(page - 1);
    const auto k = static_cast<std::size_t>(index);
    const auto& places = c.old.where.pages[p];
    if (k >= places.commands.size()) return refused("page " + std::to_string(page) + ": command " + std::to_string(index) + " has no place in the source");
    // Where reading stood as the command began, the line's start as a rule; the command begins
    // past the indentation.
    const std::size_t read_from = places.command(k);
    const auto& command = c.old.mission.pages[p].commands[k];
    auto numbers = numbers_of(c, read_from, 1 + format::arguments_of(command.op));
    if (!numbers) return refused("page " + std::to_string(page) + ": command " + std::to_string(index) + " lacks its numbers");
    return command_place{std::min(c.text.find_first_not_of(" \t", read_from), c.text.size()), std::move(*numbers)};
}

// The numbers of command `index` of the page set to `values` (time first; nullopt keeps one).
plan renumber(const context& c, long page, long index, const std::vector<std::optional<long>>& values, change&& into) {
    auto place = place_of(c, page, index);
    if (auto* why = std::get_if<refusal>(&place)) return std::move(*why);
    auto& numbers = std::get<command_place>(place).numbers;
    auto& command = into.expected.pages[static_cast<std::size_t>(page - 1)].commands[static_cast<std::size_t>(index)];
    for (std::size_t k = 0; k < values.size() && k < numbers.size(); ++k) {
        if (!values[k]) continue;
        const auto value = static_cast<word>(*values[k]);
        (k == 0 ? command.time : command.arguments[k - 1]) = value;
        numbers[k].text = std::to_string(*values[k]);
        into.replacements.push_back(std::move(numbers[k]));
    }
    return std::move(into);
}

// The one command that `text` in source form reads as, or why it does not.
std::variant<format::command, refusal> command_of(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char ch) {
            return ch == '\n' || format::dropped_from_source(static_cast<unsigned char>(ch));
        }))
        return refused("a command is one line, without byte 13 or 26");
    const std::string alone = ":page_data\n:page\n:commands\n" + std::string(text) + "\n:ecommands\n:epage\n:epage_data\n";
    std::ostream unheard(nullptr);
    try {
        const mission m = assembler::read_source(alone, unheard);
        if (m.pages.size() == 1 && m.pages[0].commands.size() == 1) return m.pages[0].commands[0];
    } catch (const assembler::assembly_error& error) {
        const diagnostic* first = assembler::first_error(error.diagnostics);
        refusal why = refused("the command does not read: " + (first ? first->message : std::string(error.what())));
        why.reading = refusal::failed::command;
        why.diagnostics = error.diagnostics;
        return why;
    }
    return refused("the command given is not one command");
}

// ---- the edits ---------------------------------------------------------------------------------

plan plan_of(const context& c, const shift_commands& e) {
    if (auto none = no_page(c, e.page)) return std::move(*none);
    if (auto bad = outside("the time", e.from, 0, highest_time)) return std::move(*bad);
    if (auto bad = outside("a shift of", e.by, -highest_time, highest_time)) return std::move(*bad);
    if (e.by == 0) return refused("a shift of 0 ticks changes nothing");
    const auto& commands = c.old.mission.pages[static_cast<std::size_t>(e.page - 1)].commands;
    change result{{}, c.old.mission};
    std::optional<long> before;  // the time of the command ahead, as it was and as it will be
    std::optional<long> before_new;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const long old_time = time_of(commands[k].time);
        const long new_time = old_time >= e.from ? old_time + e.by : old_time;
        if (new_time < 0 || new_time > highest_time)
            return refused("page " + std::to_string(e.page) + ": command " + std::to_string(k) + " at " +
                           std::to_string(old_time) + " would move to " + std::to_string(new_time) + ", outside 0 to " +
                           std::to_string(highest_time));
        if (before && old_time >= *before && new_time < *before_new)
            return refused("page " + std::to_string(e.page) + ": command " + std::to_string(k) + " would move to " +
                           std::to_string(new_time) + ", before command " + std::to_string(k - 1) + " at " +
                           std::to_string(*before_new));
        before = old_time;
        before_new = new_time;
        if (new_time == old_time) continue;
        auto done = renumber(c, e.page, static_cast<long>(k), {new_time}, std::move(result));
        if (auto* why = std::get_if<refusal>(&done)) return std::move(*why);
        result = std::move(std::get<change>(done));
    }
    if (result.replacements.empty())
        return refused("page " + std::to_string(e.page) + " has no command to move at or after " + std::to_string(e.from));
    return result;
}

plan plan_of(const context& c, const time_command& e) {
    if (auto none = no_command(c, e.page, e.index)) return std::move(*none);
    if (auto bad = outside("the time", e.time, 0, highest_time)) return std::move(*bad);
    const auto& commands = c.old.mission.pages[static_cast<std::size_t>(e.page - 1)].commands;
    const auto k = static_cast<std::size_t>(e.index);
    const auto out_of_order = [&](std::size_t other, std::string_view side) {
        return refused("page " + std::to_string(e.page) + ": command " + std::to_string(e.index) + " at " +
                       std::to_string(e.time) + " would come " + std::string(side) + " command " + std::to_string(other) +
                       " at " + std::to_string(time_of(commands[other].time)));
    };
    if (k > 0 && e.time < time_of(commands[k - 1].time)) return out_of_order(k - 1, "before");
    if (k + 1 < commands.size() && e.time > time_of(commands[k + 1].time)) return out_of_order(k + 1, "after");
    return renumber(c, e.page, e.index, {e.time}, {{}, c.old.mission});
}

plan plan_of(const context& c, const move_tag& e) {
    if (auto none = no_command(c, e.page, e.index)) return std::move(*none);
    if (auto bad = outside("X", e.x, lowest_position, highest_position)) return std::move(*bad);
    if (auto bad = outside("Y", e.y, lowest_position, highest_position)) return std::move(*bad);
    const auto& command = c.old.mission.pages[static_cast<std::size_t>(e.page - 1)].commands[static_cast<std::size_t>(e.index)];
    const auto* entry = format::command_by_op(command.op);
    if (!entry || entry->names != format::record::tag)
        return refused("page " + std::to_string(e.page) + ": command " + std::to_string(e.index) + " (" +
                       std::string(entry ? entry->keyword : "") + ") places no tag");
    return renumber(c, e.page, e.index, {std::nullopt, std::nullopt, e.x, e.y}, {{}, c.old.mission});
}

plan plan_of(const context& c, const set_command& e) {
    if (auto none = no_command(c, e.page, e.index)) return std::move(*none);
    auto given = command_of(e.command);
    if (auto* why = std::get_if<refusal>(&given)) return std::move(*why);
    auto place = place_of(c, e.page, e.index);
    if (auto* why = std::get_if<refusal>(&place)) return std::move(*why);
    const auto& where = std::get<command_place>(place);
    // What follows it on its line up to the next key goes with it, since nothing reads it
    // (spaces, dashes, '=': a key without a keyword character is skipped), and so does the
    // character right after the last digit, which is read with the number whatever it is: the
    // new command stands where the old one stood, and set again it replaces itself.
    const std::size_t last = where.numbers.back().to;
    const std::size_t end = line_end(c.text, last);
    const auto next_key = std::find_if(c.text.begin() + static_cast<std::ptrdiff_t>(std::min(last + 1, end)),
                                       c.text.begin() + static_cast<std::ptrdiff_t>(end),
                                       [](char ch) { return assembler::is_keyword_char(ch); });
    const auto to = static_cast<std::size_t>(next_key - c.text.begin());
    change result{{{where.begins, to, e.command}}, c.old.mission};
    result.expected.pages[static_cast<std::size_t>(e.page - 1)].commands[static_cast<std::size_t>(e.index)] =
        std::get<format::command>(given);
    return result;
}

plan plan_of(const context& c, const insert_command& e) {
    if (auto none = no_command(c, e.page, e.index, true)) return std::move(*none);
    auto given = command_of(e.command);
    if (auto* why = std::get_if<refusal>(&given)) return std::move(*why);
    const auto p = static_cast<std::size_t>(e.page - 1);
    const auto& commands = c.old.mission.pages[p].commands;
    const auto& places = c.old.where.pages[p];
    std::size_t at = 0;
    std::string_view indent;
    if (commands.empty()) {
        if (places.after_commands == assembler::nowhere)
            return refused("page " + std::to_string(e.page) + " has no :commands block to insert into");
        at = places.after_commands;
        indent = assembler::indentation(c.text, at);
    } else if (static_cast<std::size_t>(e.index) < commands.size()) {
        at = assembler::line_start(c.text, places.command(static_cast<std::size_t>(e.index)));
        indent = assembler::indentation(c.text, at);
    } else {
        auto last = place_of(c, e.page, e.index - 1);
        if (auto* why = std::get_if<refusal>(&last)) return std::move(*why);
        const auto& where = std::get<command_place>(last);
        at = std::min(line_end(c.text, where.numbers.back().to) + 1, c.text.size());
        indent = assembler::indentation(c.text, where.begins);
    }
    const std::string end = line_end_at(c, std::min(at, c.text.size() - (c.text.empty() ? 0 : 1)));
    std::string line = std::string(indent) + e.command;
    // At the end of a last line without a newline, the new line goes after one.
    if (at == c.text.size() && !c.text.empty() && c.text.back() != '\n')
        line.insert(0, end);
    else
        line += end;
    change result{{{at, at, std::move(line)}}, c.old.mission};
    auto& expected = result.expected.pages[p].commands;
    expected.insert(expected.begin() + e.index, std::get<format::command>(given));
    return result;
}

plan plan_of(const context& c, const delete_command& e) {
    if (auto none = no_command(c, e.page, e.index)) return std::move(*none);
    auto place = place_of(c, e.page, e.index);
    if (auto* why = std::get_if<refusal>(&place)) return std::move(*why);
    const auto& where = std::get<command_place>(place);
    std::size_t from = assembler::line_start(c.text, where.begins);
    const std::size_t end = line_end(c.text, where.numbers.back().to);
    const std::size_t to = std::min(end + 1, c.text.size());
    // A last line without a newline takes the line end before it along, so the file still ends
    // without one.
    if (end == c.text.size() && from > 0) --from;
    change result{{{from, to, {}}}, c.old.mission};
    auto& expected = result.expected.pages[static_cast<std::size_t>(e.page - 1)].commands;
    expected.erase(expected.begin() + e.index);
    return result;
}

std::optional<refusal> unreadable_bytes(std::string_view words) {
    if (std::none_of(words.begin(), words.end(), [](char ch) { return format::dropped_from_source(static_cast<unsigned char>(ch)); }))
        return std::nullopt;
    return refused("a source cannot hold byte 13 or 26");
}

plan plan_of(const context& c, const tag_words& e) {
    const std::size_t tags = std::min(c.old.mission.tags.size(), c.old.where.tags.size());
    if (e.tag < 0 || static_cast<std::size_t>(e.tag) >= tags)
        return refused("tag " + std::to_string(e.tag) + " does not exist: the mission has " + counted(tags, "tag", "tags") +
                       " (tags count from 0)");
    if (e.words.find('\n') != std::string::npos) return refused("a tag is one line");
    if (auto bad = unreadable_bytes(e.words)) return std::move(*bad);
    if (e.words.size() > format::tag_line_limit)
        return refused("the tag is " + std::to_string(e.words.size()) + " characters; at most " +
                       std::to_string(format::tag_line_limit) + " fit on its line");
    const std::size_t at = c.old.where.tags[static_cast<std::size_t>(e.tag)];
    // What the tag took of its line: a line too long for a tag leaves the rest to the next key.
    const std::size_t taken = c.old.mission.tags[static_cast<std::size_t>(e.tag)].size();
    change result{{{at, std::min(at + taken, line_end(c.text, at)), e.words}}, c.old.mission};
    result.expected.tags[static_cast<std::size_t>(e.tag)] = e.words;
    return result;
}

plan plan_of(const context& c, const text_words& e) {
    const std::size_t texts = std::min({c.old.mission.texts.size(), c.old.where.texts.size(), c.old.where.paragraphs.size()});
    if (e.text < 1 || static_cast<std::size_t>(e.text) > texts)
        return refused("text " + std::to_string(e.text) + " does not exist: the mission has " +
                       counted(texts, "text", "texts") + " (texts count from 1)");
    if (auto bad = unreadable_bytes(e.words)) return std::move(*bad);
    // Each line is read with its line end, and the paragraph ends with one.
    const std::size_t gathered = e.words.size() + 1;
    if (gathered > format::text_raw_limit)
        return refused("the text gathers " + std::to_string(gathered) + " characters, line ends included; at most " +
                       std::to_string(format::text_raw_limit) + " fit");
    const auto k = static_cast<std::size_t>(e.text - 1);
    const std::size_t at = c.old.where.texts[k];
    const auto& paragraph = c.old.where.paragraphs[k];
    const std::string_view old_raw = c.text.substr(at, paragraph.size);
    const std::size_t to = at + old_raw.size() - (old_raw.ends_with('\n') ? 1 : 0);
    // An empty text ended at the line end where it would begin: that line end now ends its
    // words, and one more keeps the blank line after them.
    const bool fills_empty_line = old_raw.empty() && at < c.text.size();
    bool old_state = paragraph.highlighted, new_state = paragraph.highlighted;
    format::caret_pass(old_raw, old_state);
    // The new paragraph's last line end is read with it (kept after a closing caret).
    const bool ends_line = old_raw.ends_with('\n') || fills_empty_line;
    format::text words = format::caret_pass(e.words + (ends_line ? "\n" : ""), new_state);
    if (old_state != new_state && k + 1 < c.old.mission.texts.size())
        return refused("text " + std::to_string(e.text) +
                       ": its carets would switch the highlight of the texts after it; keep their number even");
    const std::string end = line_end_at(c, at);
    std::string lines;
    for (const char ch : e.words) lines += ch == '\n' ? end : std::string(1, ch);
    if (fills_empty_line) lines += end;
    change result{{{at, to, std::move(lines)}}, c.old.mission};
    result.expected.texts[k] = std::move(words);
    return result;
}

}  // namespace

outcome apply(std::string_view source, const any_edit& edit) {
    reading old = read(source);
    if (!old.checked) return refused_reading(refusal::failed::source, "the source does not read: ", old);
    const assembler::source as_read(source);
    const assembler::raw_places places(source);
    const context c{source, as_read, as_read.text, *old.checked, places};
    plan planned = std::visit([&](const auto& e) { return plan_of(c, e); }, edit);
    if (auto* why = std::get_if<refusal>(&planned)) return std::move(*why);
    auto& done = std::get<change>(planned);
    std::sort(done.replacements.begin(), done.replacements.end(),
              [](const replacement& a, const replacement& b) { return a.from < b.from; });
    std::string out;
    out.reserve(source.size() + 64);
    std::size_t copied = 0;
    for (const replacement& r : done.replacements) {
        const std::size_t from = places.raw_after_byte_before(r.from), to = places.raw_after_byte_before(r.to);
        out.append(source.substr(copied, from - copied));
        out += r.text;
        copied = std::max(copied, to);
    }
    out.append(source.substr(copied));
    reading back = read(out);
    if (!back.checked) return refused_reading(refusal::failed::result, "the edited source would not read: ", back);
    if (!(back.checked->mission == done.expected))
        return refused("read back, the edited source differs from the old one by more than this edit");
    return edited{std::move(out)};
}

const assembler::diagnostic* source_error(const refusal& why) {
    return why.reading == refusal::failed::source ? assembler::first_error(why.diagnostics) : nullptr;
}

}  // namespace edit

#include "assembler/sections.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "assembler/assemble.h"
#include "assembler/checks.h"
#include "assembler/keyword_table.h"
#include "assembler/read_ahead.h"
#include "format/source_rules.h"

namespace assembler {

// What a number's field holds in the file, by what it means: a coordinate, a position or a
// zoom is a signed word; a time, a count or the number of a record a word read from 0 to 65535
// (one written below 0 keeps its word, and the checks on what it names see it); an id is read
// and dropped.
enum class number_range { signed_word, word, any };

struct number_field {
    std::string_view name;  // "X", "time"; empty for the one number of a key
    number_range range;
};

// What an entry of numbers takes, for the messages about lines that give too few or too many,
// and the field of each number.
struct numbers_taken {
    std::string_view key;
    std::string_view takes;
    int count;
    std::array<number_field, 4> fields{};
};

namespace {

using format::mission;
using format::word;

// The message with its "%s" replaced by `text`.
std::string with_text(std::string_view format, std::string_view text) {
    const auto at = format.find("%s");
    std::string message(format.substr(0, at));
    message += text;
    message += format.substr(at + 2);
    return message;
}

// Equal texts; the first characters are compared before the call to compare the rest, since
// most keys of a table differ there.
bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || a[0] == b[0]) && a == b;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// ---- levels ---------------------------------------------------------------------------------
// Every block of the source, how it opens and closes, and the block it stands in: enough to
// tell an author which closing word is missing when a key of another block turns up.

enum class level { top, setup, briefing_setup, object_data, object, page_data, page, commands, tag_data, text_data };

struct level_info {
    std::string_view opening, closing;
    std::string_view name;  // "in an object block"
    std::string_view what;  // what its lines are called: key, command or keyword
    level parent;
    bool in_pieces = false;  // a section whose records may be read in pieces
};

constexpr auto levels = std::to_array<level_info>({
    {"", ":efile", "at the top level", "keyword", level::top},
    {":setup", ":esetup", "in the setup section", "key", level::top},
    {":briefing_setup", ":ebriefing_setup", "in the briefing setup section", "key", level::top},
    {counted_openings[0], ":eobject_data", "in the object section", "key", level::top, true},
    {record_openings[0], ":eobject", "in an object block", "key", level::object_data},
    {counted_openings[1], ":epage_data", "in the page section", "key", level::top, true},
    {record_openings[1], ":epage", "in a page block", "key", level::page_data},
    {":commands", ":ecommands", "in a command block", "command", level::page},
    {counted_openings[2], ":etag_data", "in the tag section", "key", level::top, true},
    {counted_openings[3], ":etext_data", "in the text section", "key", level::top, true},
});

constexpr const level_info& info(level l) { return levels[static_cast<std::size_t>(l)]; }

// ---- entries of numbers -----------------------------------------------------------------------

constexpr numbers_taken one_number(std::string_view key, number_range range) {
    return {key, "a number", 1, {{{"", range}}}};
}

struct range_bounds {
    long low, high;
    std::string_view holds;
};

constexpr auto ranges = std::to_array<range_bounds>({  // by number_range
    {-32768, 32767, "-32768 to 32767, a signed 16-bit word"},
    {-32768, 65535, "0 to 65535, a 16-bit word"},
    {LONG_MIN, LONG_MAX, ""},
});

// A number of an entry, told when its field cannot hold it as written.
word take_number(source& in, reading& r, const numbers_taken& shape, int k) {
    const written_number n = read_written_number(in);
    const number_field& field = shape.fields[static_cast<std::size_t>(k)];
    const range_bounds& range = ranges[static_cast<std::size_t>(field.range)];
    const long given = n.negative ? -static_cast<long>(n.magnitude) : static_cast<long>(n.magnitude);
    if (given >= range.low && given <= range.high) return n.value;
    std::size_t digits = n.at + 1;
    while (digits < in.text.size() && in.text[digits] >= '0' && in.text[digits] <= '9') ++digits;
    const long read = field.range == number_range::word ? static_cast<long>(static_cast<std::uint16_t>(n.value)) : n.value;
    const std::string what = field.name.empty() ? std::string(shape.key) : fill("{} {}", {shape.key, field.name});
    r.warn(n.at, checks::message(checks::id::number_out_of_range,
                                 {what, in.text.substr(n.at, digits - n.at), range.holds, std::to_string(read)}));
    return n.value;
}

std::size_t line_end(std::string_view text, std::size_t at) { return std::min(text.find('\n', at), text.size()); }

std::size_t numbers_on_line(const source& in, std::size_t value_at, int count) {
    return number_starts(in, value_at, count, line_end(in.text, value_at)).size();
}

std::string gives(const source& in, std::size_t value_at, const numbers_taken& n) {
    const std::size_t given = numbers_on_line(in, value_at, n.count + 8);  // a few past, to count them
    return fill("{} takes {}; this line gives {}",
                {n.key, n.takes, given == 0 ? "none" : plural(given, "number", "numbers")});
}

// The numbers on the line of an entry that gives more than its key takes, where one is certain to
// have been split: the separators between them are all alike but for as many as it gives too
// many, and those are a single comma or point between digits, unlike the rest, or failing that a
// single space beside other separators. The first number of each split, in order; none when
// unsure.
std::vector<std::size_t> splits(std::string_view text, const std::vector<std::size_t>& starts,
                                const std::vector<std::size_t>& ends, std::size_t extra) {
    const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
    std::vector<std::string_view> separators;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) separators.push_back(text.substr(ends[k], starts[k + 1] - ends[k]));
    std::vector<std::size_t> found;
    for (const std::string_view split : {",", ".", " "}) {
        if (split == " " && !found.empty()) break;  // a comma or a point splits more surely
        std::vector<std::size_t> at;
        std::string_view other;
        bool alike = true;
        for (std::size_t k = 0; k < separators.size(); ++k) {
            if (separators[k] == split && digit(ends[k] - 1) && digit(starts[k + 1])) {
                at.push_back(k);
                continue;
            }
            alike = alike && (other.empty() || separators[k] == other);
            other = separators[k];
        }
        if (at.size() != extra || !alike || other == split || (split == " " && other.empty())) continue;
        if (!found.empty()) return {};  // two readings: unsure
        found = at;
    }
    return found;
}

// Tells of each number split on an entry's line that gives too many, and mends the error `d`
// about it by joining them.
void explain_splits(const source& in, std::size_t value_at, const numbers_taken& n, diagnostic& d, reading& r) {
    const std::string_view text = in.text;
    const auto starts = number_starts(in, value_at, n.count + 8, line_end(text, value_at));
    if (starts.size() <= static_cast<std::size_t>(n.count)) return;
    std::vector<std::size_t> ends;
    for (const std::size_t at : starts) {
        std::size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        ends.push_back(end);
    }
    const auto found = splits(text, starts, ends, starts.size() - static_cast<std::size_t>(n.count));
    if (found.empty()) return;
    const std::size_t from = starts[found.front()], to = ends[found.back() + 1];
    std::string joined;
    for (std::size_t at = from, k = 0; at < to; ++at) {
        if (k < found.size() && at == ends[found[k]]) {
            ++k;
            continue;
        }
        joined += text[at];
    }
    d.fix = source_fix{from, to - from, joined, fill("write {}", {joined})};
    for (const std::size_t k : found) {
        const auto whole = text.substr(starts[k], ends[k + 1] - starts[k]);
        r.note(starts[k], checks::message(checks::id::number_split, {whole, text.substr(starts[k], ends[k] - starts[k]),
                                                                     text.substr(starts[k + 1], ends[k + 1] - starts[k + 1])}));
    }
}

// After the numbers of an entry: a line that gave too few lends them from the lines below,
// and one that gave too many leaves the rest to be read as the next key.
void after_numbers(source& in, reading& r, const numbers_taken& n) {
    const std::size_t end = in.position;
    const bool line_done = in.at_end || in.text[end - 1] == '\n';
    const std::size_t searched = line_done && !in.at_end ? end - 1 : end;
    const bool borrowed =
        (searched > r.value_at && std::memchr(in.text.data() + r.value_at, '\n', searched - r.value_at) != nullptr) ||
        (in.at_end && numbers_on_line(in, r.value_at, n.count) < static_cast<std::size_t>(n.count));
    std::size_t warning = nowhere;
    if (borrowed) {
        warning = r.diagnostics.size();
        r.warn(r.key_at, gives(in, r.value_at, n));
        r.diagnostics[warning].borrows = true;
        const auto starts = number_starts(in, r.value_at, n.count);
        const std::size_t first_line_end = line_end(in.text, r.value_at);
        const auto lent = std::find_if(starts.begin(), starts.end(), [&](std::size_t s) { return s > first_line_end; });
        const bool several = starts.end() - lent > 1 || (lent == starts.end() && n.count - starts.size() > 1);
        if (lent != starts.end())
            r.note(*lent, several ? "the missing numbers were taken from this line" : "the missing number was taken from this line");
        else
            r.note(in.text.size(), several ? "the input ends before the missing numbers, which are read as -1"
                                           : "the input ends before the missing number, which is read as -1");
    }
    if (!line_done) r.unfinished = {end, r.key_at, r.value_at, &n, warning};
}

// ---- blocks of keys ------------------------------------------------------------------------

// A key of a block, what it does to the block's target, and what it takes, for an author.
template <typename target>
struct key_action {
    std::string_view key;
    void (*act)(source&, target&, reading&);
    std::string_view takes;
    const numbers_taken* numbers = nullptr;  // a key of numbers: what each holds
};

// A block of keys up to its closing keyword; any other key ends the run with `unknown`.
template <typename target, std::size_t n>
struct block {
    level where;
    std::string_view unknown;
    bool skips_blank;  // the tag section takes a blank line for an unknown key
    std::array<key_action<target>, n> keys;
    keyword_table<n> index{keys, &key_action<target>::key};
};

// What each number of an entry holds, for an author.
std::vector<key_description::number> holds(const numbers_taken* shape) {
    std::vector<key_description::number> numbers;
    for (int k = 0; shape && k < shape->count; ++k) {
        const number_field& field = shape->fields[static_cast<std::size_t>(k)];
        numbers.push_back({field.name, ranges[static_cast<std::size_t>(field.range)].holds});
    }
    return numbers;
}

template <typename target, std::size_t n>
std::vector<key_description> described(const block<target, n>& b) {
    std::vector<key_description> keys;
    for (const auto& k : b.keys) keys.push_back({k.key, k.takes, holds(k.numbers)});
    return keys;
}

std::vector<std::string_view> keys_of(level l);

// The closing words from `from` up to, not including, `to`, or the opening words from below
// `to` down to `from`: what is missing between two blocks.
std::vector<std::string_view> path_between(level inner, level outer, bool closing) {
    std::vector<std::string_view> words;
    for (level l = inner; l != outer; l = info(l).parent)
        words.push_back(closing ? info(l).closing : info(l).opening);
    if (!closing) std::reverse(words.begin(), words.end());
    return words;
}

bool encloses(level outer, level inner) {
    for (level l = inner;; l = info(l).parent) {
        if (l == outer) return true;
        if (l == level::top) return false;
    }
}

std::string joined(const std::vector<std::string_view>& words) {
    std::string out;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) out += k + 1 == words.size() ? " and " : ", ";
        out += words[k];
    }
    return out;
}

// The block whose own keys (its closing word included) hold `key`.
const level_info* owner_of(std::string_view key, level except) {
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const auto l = static_cast<level>(k);
        if (l == except) continue;
        const auto keys = keys_of(l);
        if (std::find(keys.begin(), keys.end(), key) != keys.end() || levels[k].closing == key) return &levels[k];
    }
    return nullptr;
}

// Where a key stands as written: from its first kept character to its last, before its '=' or
// line end.
std::pair<std::size_t, std::size_t> written_span(std::string_view text, std::size_t key_at) {
    const std::size_t ends = std::min(text.find_first_of("=\n", key_at), text.size());
    std::size_t first = key_at, last = ends;
    while (first < ends && !is_keyword_char(text[first])) ++first;
    while (last > first && !is_keyword_char(text[last - 1])) --last;
    return {first, last - first};
}

// The error about an unknown key of a block, saying what an author should do about it, with the
// change that does it where that is known: the keywords a block is missing, or the near key.
diagnostic explain_unknown(std::string_view text, level l, std::string_view key, std::size_t key_at) {
    const level_info& here = info(l);
    diagnostic d{severity::error, key_at, {}};
    if (key.empty()) {
        d.message = fill("a blank line {}: each line there is tag=... or {}", {here.name, here.closing});
        return d;
    }
    const std::string unknown = fill("unknown {} '{}' {}", {here.what, key, here.name});
    if (const level_info* owner = owner_of(key, l)) {
        const auto owner_level = static_cast<level>(owner - levels.data());
        // The key belongs where a block opened here should have been closed, or where one
        // should have been opened first.
        level common = l;
        while (!encloses(common, owner_level)) common = info(common).parent;
        auto missing = path_between(l, common, true);
        const auto openings = path_between(owner_level, common, false);
        missing.insert(missing.end(), openings.begin(), openings.end());
        if (!missing.empty()) {
            d.message = unknown + "; missing " + joined(missing) + " before this line?";
            const std::size_t line_at = line_start(text, key_at);
            std::string lines;
            for (const auto word : missing) lines += fill("{}{}\n", {indentation(text, key_at), word});
            d.fix = source_fix{line_at, 0, lines, "add " + joined(missing)};
            return d;
        }
    }
    auto candidates = keys_of(l);
    candidates.push_back(here.closing);
    if (const auto near = nearest(key, candidates); !near.empty()) {
        d.message = unknown + "; did you mean '" + std::string(near) + "'?";
        const auto [at, length] = written_span(text, key_at);
        d.fix = source_fix{at, length, std::string(near), fill("change '{}' to '{}'", {key, near})};
        return d;
    }
    d.message = unknown + "; expected " + joined(candidates);
    return d;
}

[[noreturn]] void fail_unknown(source& in, reading& r, level l, std::string_view message, std::string_view key,
                               std::size_t key_at) {
    auto& u = r.unfinished;
    if (u.rest_at == key_at && u.rest_at != nowhere) {
        // The key is what an entry above left of its line.
        const bool borrowed = u.warning != nowhere && u.numbers;
        const std::string then = key.empty() ? std::string("; its line end was then read as a blank line")
                                 : fill(borrowed ? "; the rest of that line was then read as the {} '{}'"
                                                 : "; the rest of the line was then read as the {} '{}'",
                                        {info(l).what, key});
        if (u.warning != nowhere) {
            r.diagnostics[u.warning].level = severity::error;
            r.diagnostics[u.warning].message += then;
        } else if (u.numbers) {
            r.diagnostics.push_back({severity::error, u.key_at, gives(in, u.value_at, *u.numbers) + then});
            explain_splits(in, u.value_at, *u.numbers, r.diagnostics.back(), r);
        }
        r.note(key_at, "the rest begins here");
    } else {
        r.diagnostics.push_back(explain_unknown(in.text, l, key, key_at));
    }
    throw assembly_error(with_text(message, key));
}

enum class block_end { closed, input_end, piece_end };

// A section read in pieces stops between two records once it reaches in.piece_end.
template <typename target, std::size_t n>
block_end read_block(source& in, target& into, reading& r, const block<target, n>& b) {
    const level_info& here = info(b.where);
    while (!in.at_end) {
        if (here.in_pieces && in.position >= in.piece_end) return block_end::piece_end;
        if (r.stop.stop_requested()) throw reading_stopped();
        const std::size_t key_at = in.position;
        const std::string key = read_keyword(in);
        if (b.skips_blank && is_blank(key)) continue;
        if (same(key, here.closing)) return block_end::closed;
        const auto action = b.index.find(key);
        if (!action) fail_unknown(in, r, b.where, b.unknown, key, key_at);
        r.key_at = key_at;
        r.value_at = in.position;
        b.keys[*action].act(in, into, r);
    }
    return block_end::input_end;
}

word read_one(source& in, reading& r, const numbers_taken& shape) {
    const word value = take_number(in, r, shape, 0);
    after_numbers(in, r, shape);
    return value;
}

void read_triple(source& in, format::triple_value& value, reading& r, const numbers_taken& shape) {
    for (std::size_t k = 0; k < value.size(); ++k) value[k] = take_number(in, r, shape, static_cast<int>(k));
    after_numbers(in, r, shape);
}

// " did you mean 'awing'?" for a value near a keyword of the table, or nothing.
template <std::size_t n>
std::string did_you_mean(const std::array<format::type_entry, n>& table, std::string_view value) {
    std::vector<std::string_view> keywords;
    for (const auto& entry : table) keywords.push_back(entry.keyword);
    const auto near = nearest(value, keywords);
    return near.empty() ? std::string() : " did you mean '" + std::string(near) + "'?";
}

// ---- setup sections -------------------------------------------------------------------------

constexpr numbers_taken coordinate_sets_shape = one_number("number_of_coordinate_sets", number_range::word);
constexpr numbers_taken minutes_shape = one_number("minutes", number_range::word);
constexpr numbers_taken clock_period_shape = one_number("clock_period", number_range::word);

constexpr block<mission, 2> setup_block{
    level::setup,
    ":setup command %s not recognized.\n",
    true,
    {{{"number_of_coordinate_sets",
       [](source& in, mission& m, reading& r) {
           r.where.coordinate_sets = r.key_at;
           m.coords_sets = read_one(in, r, coordinate_sets_shape);
           if (m.coords_sets != 1 && m.coords_sets != 2) {
               r.diagnostics.push_back({severity::error, r.value_at,
                                        fill("number_of_coordinate_sets is {}; it must be 1 or 2",
                                             {std::to_string(m.coords_sets)})});
               throw assembly_error("Incorrect number of coord sets.  Valid values are 1 or 2.\n");
           }
       },
       "a number, 1 or 2", &coordinate_sets_shape},
      {"minutes", [](source& in, mission& m, reading& r) { m.minutes = read_one(in, r, minutes_shape); },
       minutes_shape.takes, &minutes_shape}}},
};

constexpr std::array<number_field, 4> x_y_bot{
    {{"X", number_range::signed_word}, {"Y", number_range::signed_word}, {"Bot", number_range::signed_word}}};
constexpr auto triple_shapes = std::to_array<numbers_taken>({
    {"map_top", "X, Y and Bot", 3, x_y_bot},
    {"map_bot", "X, Y and Bot", 3, x_y_bot},
    {"map_set", "X, Y and Bot", 3, x_y_bot},
    {"full_top", "X, Y and Bot", 3, x_y_bot},
    {"full_bot", "X, Y and Bot", 3, x_y_bot},
});

template <format::triple which>
void read_setting(source& in, mission& m, reading& r) {
    constexpr auto k = static_cast<std::size_t>(which);
    read_triple(in, m.settings[k], r, triple_shapes[k]);
}

constexpr auto triple_key(format::triple which) {
    return format::triple_names[static_cast<std::size_t>(which)];
}

constexpr block<mission, 7> briefing_setup_block{
    level::briefing_setup,
    ":brf_setup command %s not recognized.\n",
    true,
    {{{triple_key(format::triple::map_top), read_setting<format::triple::map_top>, triple_shapes[0].takes, &triple_shapes[0]},
      {triple_key(format::triple::map_bot), read_setting<format::triple::map_bot>, triple_shapes[0].takes, &triple_shapes[1]},
      {triple_key(format::triple::map_set), read_setting<format::triple::map_set>, triple_shapes[0].takes, &triple_shapes[2]},
      {triple_key(format::triple::full_top), read_setting<format::triple::full_top>, triple_shapes[0].takes, &triple_shapes[3]},
      {triple_key(format::triple::full_bot), read_setting<format::triple::full_bot>, triple_shapes[0].takes, &triple_shapes[4]},
      {"map_style",
       [](source& in, mission& m, reading& r) {
           const std::string style = read_keyword(in);
           const auto code = code_of<format::map_styles>(style);
           if (!code) {
               r.messages << with_text("Map style %s not recognized, defaulting to space.\n", style);
               r.warn(r.value_at, checks::message(checks::id::map_style_unknown, {style, did_you_mean(format::map_styles, style)}));
           }
           m.map_style = code.value_or(0);
       },
       "a map style: space or surface"},
      {"clock_period", [](source& in, mission& m, reading& r) { m.clock_period = read_one(in, r, clock_period_shape); },
       clock_period_shape.takes, &clock_period_shape}}},
};

// ---- objects --------------------------------------------------------------------------------

constexpr numbers_taken id_shape = one_number("id", number_range::any);
constexpr numbers_taken appearing_shape = one_number("appearing", number_range::word);
constexpr numbers_taken formation_shape = one_number("formation", number_range::word);
constexpr std::array<number_field, 4> x_y_z{
    {{"X", number_range::signed_word}, {"Y", number_range::signed_word}, {"Z", number_range::signed_word}}};
constexpr numbers_taken coords0_shape{"coords0", "X, Y and Z", 3, x_y_z};
constexpr numbers_taken coords1_shape{"coords1", "X, Y and Z", 3, x_y_z};

// A name or cargo keeps what the record's field holds; what else the line held is told.
template <std::string format::object::*field>
void read_field(source& in, format::object& o, reading& r) {
    const std::string value = read_value(in);
    const std::string_view raw = in.text.substr(r.value_at, line_end(in.text, r.value_at) - r.value_at);
    const std::string_view key = field == &format::object::name ? "name" : "cargo";
    if (raw.size() != value.size()) {
        const auto dropped = std::find_if(raw.begin(), raw.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 32 || b > 126;
        });
        const auto at = static_cast<std::size_t>(dropped - raw.begin());
        r.warn(r.value_at + at, checks::message(checks::id::field_character, {key, checks::describe_bytes(raw.substr(at))}));
    }
    if (value.size() > format::name_field_size)
        r.warn(r.value_at, checks::message(checks::id::field_cut,
                                           {key, std::to_string(value.size()), std::to_string(format::name_field_size),
                                            value.substr(0, format::name_field_size)}));
    o.*field = value.substr(0, format::name_field_size);
}

// A value of an object naming no code of the table: the object keeps the code it had.
template <std::size_t n>
void unknown_code(reading& r, checks::id which, const std::array<format::type_entry, n>& table, std::string_view value,
                  word kept) {
    const auto k = static_cast<std::size_t>(kept);
    r.warn(r.value_at, checks::message(which, {std::to_string(r.where.objects.size() - 1), value, did_you_mean(table, value),
                                               k < table.size() ? table[k].keyword : "?"}));
}

// A key naming a code of a table: how its word is read, the old tool's message when it names
// none, and the warning that goes with it.
struct code_key {
    std::string (*read)(source&);
    std::string_view message;
    checks::id unknown;
};
constexpr code_key type_key{read_value, "Object type %s not recognized.\n", checks::id::type_unknown};
constexpr code_key reaction_key{read_keyword, "Reaction type %s not recognized.\n", checks::id::reaction_unknown};

// The code the word names; a word that names none leaves the object as it was.
template <const auto& table, word format::object::*field, const code_key& key>
void read_code(source& in, format::object& o, reading& r) {
    const std::string given = key.read(in);
    if (const auto code = code_of<table>(given)) {
        o.*field = *code;
        return;
    }
    r.messages << with_text(key.message, given);
    unknown_code(r, key.unknown, table, given, o.*field);
}

constexpr block<format::object, 9> object_block{
    level::object,
    ":object command %s not recognized.",  // the one message without a newline
    true,
    {{{"id", [](source& in, format::object&, reading& r) { read_one(in, r, id_shape); }, "a number, read and ignored", &id_shape},
      {"name", read_field<&format::object::name>, "the rest of the line, of which 16 characters are kept"},
      {"cargo", read_field<&format::object::cargo>, "the rest of the line, of which 16 characters are kept"},
      {"type", read_code<format::object_types, &format::object::type, type_key>, "an object type: the rest of the line"},
      {"coords0", [](source& in, format::object& o, reading& r) { read_triple(in, o.coords0, r, coords0_shape); },
       coords0_shape.takes, &coords0_shape},
      {"coords1",
       [](source& in, format::object& o, reading& r) {
           r.where.coords1.push_back(r.key_at);
           read_triple(in, o.coords1, r, coords1_shape);
       },
       coords1_shape.takes, &coords1_shape},
      {"reaction", read_code<format::reactions, &format::object::reaction, reaction_key>,
       "a reaction: default, friend or foe"},
      {"appearing", [](source& in, format::object& o, reading& r) { o.appearing = read_one(in, r, appearing_shape); },
       appearing_shape.takes, &appearing_shape},
      {"formation", [](source& in, format::object& o, reading& r) { o.formation = read_one(in, r, formation_shape); },
       formation_shape.takes, &formation_shape}}},
};

constexpr block<mission, 1> object_data_block{
    level::object_data,
    ":object_data command %s not recognized.\n",
    true,
    {{{record_openings[0],
       [](source& in, mission& m, reading& r) {
           format::count_one(m.counts.objects);
           ++r.where.sections[static_cast<int>(counted::objects)].back().records;
           r.where.objects.push_back(r.key_at);
           read_block(in, m.objects.emplace_back(), r, object_block);
       },
       "opens an object block"}}},
};

// ---- pages ----------------------------------------------------------------------------------

// What each command takes, by its entry in the command table: by its count of arguments, and
// the box commands, whose one argument is an object's number.
struct command_takes {
    std::string_view phrase;
    std::array<number_field, 4> fields;
};

constexpr number_field time_field{"time", number_range::word};
constexpr auto takes_by_arguments = std::to_array<command_takes>({
    {"a time", {{time_field}}},
    {"a time and a text number", {{time_field, {"text number", number_range::word}}}},
    {"a time, X and Y", {{time_field, {"X", number_range::signed_word}, {"Y", number_range::signed_word}}}},
    {"a time, a tag number, X and Y",
     {{time_field, {"tag number", number_range::word}, {"X", number_range::signed_word}, {"Y", number_range::signed_word}}}},
});
constexpr command_takes box_takes{"a time and an object number", {{time_field, {"object number", number_range::word}}}};

constexpr auto command_shapes = [] {
    std::array<numbers_taken, format::commands.size()> shapes{};
    for (std::size_t k = 0; k < format::commands.size(); ++k) {
        const auto& c = format::commands[k];
        const command_takes& takes =
            c.names == format::record::object ? box_takes : takes_by_arguments[static_cast<std::size_t>(c.arguments)];
        shapes[k] = {c.keyword, takes.phrase, 1 + c.arguments, takes.fields};
    }
    return shapes;
}();

void read_commands(source& in, format::page& page, reading& r) {
    auto& places = r.where.pages.back();
    if (page.commands.empty()) places.after_commands = in.position;
    while (!in.at_end) {
        const std::size_t key_at = in.position;
        const std::string keyword = read_keyword(in);
        if (is_blank(keyword)) continue;
        if (same(keyword, ":ecommands")) return;
        const auto* entry = entry_of<format::commands>(keyword);
        if (!entry)
            fail_unknown(in, r, level::commands, ":command command: %s not recognized.\n", keyword, key_at);
        r.key_at = key_at;
        r.value_at = in.position;
        places.add_command(key_at);
        auto& command = page.commands.emplace_back();
        command.op = entry->op;
        const numbers_taken& shape = command_shapes[static_cast<std::size_t>(entry - format::commands.begin())];
        command.time = take_number(in, r, shape, 0);
        for (int k = 0; k < entry->arguments; ++k) command.arguments[k] = take_number(in, r, shape, k + 1);
        after_numbers(in, r, shape);
        places.after_commands = in.position;
    }
}

constexpr numbers_taken view_coord_set_shape = one_number("view_coord_set", number_range::word);

constexpr block<format::page, 2> page_block{
    level::page,
    ":page command %s not recognized.\n",
    true,
    {{{"view_coord_set",
       [](source& in, format::page& p, reading& r) {
           r.where.pages.back().view_coord_set = r.key_at;
           p.view_coord_set = read_one(in, r, view_coord_set_shape);
       },
       "a coordinate set, 0 or 1", &view_coord_set_shape},
      {":commands", read_commands, "opens the page's command block"}}},
};

constexpr block<mission, 1> page_data_block{
    level::page_data,
    ":page_data command %s not recognized.\n",
    true,
    {{{record_openings[1],
       [](source& in, mission& m, reading& r) {
           format::count_one(m.counts.pages);
           ++r.where.sections[static_cast<int>(counted::pages)].back().records;
           r.where.pages.push_back({r.key_at});
           read_block(in, m.pages.emplace_back(), r, page_block);
       },
       "opens a page block"}}},
};

// ---- tags and texts -------------------------------------------------------------------------

constexpr block<mission, 1> tag_data_block{
    level::tag_data,
    ":tag_data command %s not recognized.\n",
    false,
    {{{record_openings[2],
       [](source& in, mission& m, reading& r) {
           format::count_one(m.counts.tags);
           ++r.where.sections[static_cast<int>(counted::tags)].back().records;
           r.where.tags.push_back(r.value_at);
           auto line = read_line(in, format::tag_line_read).value_or("");
           if (!line.empty() && line.back() == '\n') {
               line.remove_suffix(1);
           } else if (!in.at_end && in.position < in.text.size()) {
               // The line goes on past what a tag holds; the rest is read as the next key.
               const std::size_t length = line_end(in.text, r.value_at) - r.value_at;
               r.unfinished = {in.position, r.key_at, r.value_at, nullptr, r.diagnostics.size()};
               // The line end is read with the tag only after at most one character less.
               r.warn(r.key_at, checks::message(checks::id::tag_too_long,
                                                {std::to_string(length), std::to_string(format::tag_line_limit)}));
           }
           m.tags.emplace_back(line);
       },
       "the rest of the line, up to 254 characters"}}},
};

struct text_section {
    mission& target;
    bool& highlighted;     // carries from one text to the next
    format::text scratch;  // the caret pass of a text left in the source, for its state
};

// What a line of a paragraph would be read as outside it, when that is a key of the text section
// or a section's keyword ("text=", ":page_data"): a blank line is likely missing before it.
std::string looks_like_key(std::string_view line) {
    const auto first = std::find_if(line.begin(), line.end(), [](char c) { return c == '\n' || is_keyword_char(c); });
    if (first == line.end() || (*first != ':' && *first != 't')) return {};
    source probe(line);
    const std::string key = read_keyword(probe);
    if (key == record_openings[3]) return probe.position > 0 && line[probe.position - 1] == '=' ? key + "=" : key;
    if (!key.starts_with(':')) return {};
    const auto top_keys = keys_of(level::top);
    const bool section_word = std::any_of(levels.begin(), levels.end(), [&](const level_info& l) {
        return l.opening == key || l.closing == key;
    }) || std::find(top_keys.begin(), top_keys.end(), key) != top_keys.end();
    return section_word ? key : std::string();
}

// The raw lines of a paragraph, newlines included, up to a blank line or the end of input: they
// stand one after another in the source.
std::string_view gather_paragraph(source& in, reading& r, std::size_t number) {
    const std::size_t start = in.position;
    std::size_t size = 0;
    bool told = false;  // of a line that looks like a key
    while (const auto line = read_line(in, format::text_line_read)) {
        if (is_blank(*line)) break;
        const auto line_at = static_cast<std::size_t>(line->data() - in.text.data());
        if (!told && line_at > 0 && in.text[line_at - 1] == '\n') {
            if (const std::string key = looks_like_key(*line); !key.empty()) {
                r.warn(line_at, checks::message(checks::id::text_line_like_key, {std::to_string(number), key}));
                r.note(r.key_at, fill("text {} begins here", {std::to_string(number)}));
                told = true;
            }
        }
        if (size + line->size() >= format::text_capacity) {
            r.messages << ":text_data string overflow.  Extraneous characters ignored.\n";
            std::size_t total = size + line->size();
            while (const auto dropped = read_line(in, format::text_line_read)) {
                if (is_blank(*dropped)) break;
                total += dropped->size();
            }
            r.warn(r.key_at, checks::message(checks::id::text_too_long,
                                             {std::to_string(number), std::to_string(total),
                                              std::to_string(format::text_raw_limit), std::to_string(size)}));
            break;
        }
        size += line->size();
    }
    return in.text.substr(start, size);
}

constexpr block<text_section, 1> text_data_block{
    level::text_data,
    ":text_data command %s not recognized.\n",
    true,
    {{{record_openings[3],
       [](source& in, text_section& section, reading& r) {
           format::count_one(section.target.counts.texts);
           ++r.where.sections[static_cast<int>(counted::texts)].back().records;
           r.where.texts.push_back(r.value_at);
           const std::size_t number = format::text_count(section.target) + 1;
           const bool was_highlighted = section.highlighted;
           const std::string_view raw = gather_paragraph(in, r, number);
           r.where.paragraphs.push_back({static_cast<std::uint32_t>(raw.size()), section.highlighted});
           std::size_t last_flip = 0;
           if (r.texts_in_source) {
               ++section.target.texts_left.count;
               format::caret_pass(raw, section.highlighted, section.scratch, &last_flip);
           } else {
               format::caret_pass(raw, section.highlighted, section.target.texts.emplace_back(), &last_flip);
           }
           if (section.highlighted != was_highlighted)
               r.warn(r.value_at + last_flip, checks::message(checks::id::odd_carets, {std::to_string(number)}));
       },
       "a paragraph up to a blank line, under 1024 characters"}}},
};

// ---- the top level --------------------------------------------------------------------------

struct top_state {
    mission& target;
    bool dump_requested = false;
};

template <void (*read)(source&, mission&, reading&)>
void read_section(source& in, top_state& top, reading& r) {
    read(in, top.target, r);
}

constexpr block<top_state, 7> top_block{
    level::top,
    "General command %s not recognized.\n",
    true,
    {{{":setup",
       [](source& in, top_state& top, reading& r) {
           r.where.setups.push_back(r.key_at);
           read_setup(in, top.target, r);
       },
       "opens the setup section; the counts start afresh"},
      {":dump_data", [](source&, top_state& top, reading&) { top.dump_requested = true; }, "asks for the dump"},
      {counted_openings[0], read_section<read_objects>, "opens the object section"},
      {":briefing_setup", read_section<read_briefing_setup>, "opens the briefing setup section"},
      {counted_openings[1], read_section<read_pages>, "opens the page section"},
      {counted_openings[2], read_section<read_tags>, "opens the tag section"},
      {counted_openings[3], read_section<read_texts>, "opens the text section"}}},
};

std::vector<key_description> described_keys(level l) {
    constexpr auto lists = std::to_array<std::vector<key_description> (*)()>({
        [] { return described(top_block); },
        [] { return described(setup_block); },
        [] { return described(briefing_setup_block); },
        [] { return described(object_data_block); },
        [] { return described(object_block); },
        [] { return described(page_data_block); },
        [] { return described(page_block); },
        [] {
            std::vector<key_description> keys;
            for (std::size_t k = 0; k < format::commands.size(); ++k)
                if (!format::commands[k].keyword.empty())
                    keys.push_back({format::commands[k].keyword, command_shapes[k].takes, holds(&command_shapes[k])});
            return keys;
        },
        [] { return described(tag_data_block); },
        [] { return described(text_data_block); },
    });
    return lists[static_cast<std::size_t>(l)]();
}

std::vector<std::string_view> keys_of(level l) {
    std::vector<std::string_view> names;
    for (const auto& k : described_keys(l)) names.push_back(k.key);
    return names;
}

// A counted section begins: its list starts afresh while its count goes on.
void given(reading& r, counted kind) { r.where.sections[static_cast<int>(kind)].push_back({r.key_at}); }

// The records of a section, each piece read ahead that begins where the reading stands taken
// as it is, the rest read in turn up to the next piece.
template <typename target, std::size_t n>
void read_records(source& in, target& into, mission& m, bool& highlighted, reading& r, const block<target, n>& b,
                  counted kind) {
    for (;;) {
        std::size_t until = no_limit;
        if (r.ahead) {
            const auto next = r.ahead->take(kind, in, m, highlighted, r);
            if (!next) return;
            until = *next;
        }
        in.piece_end = until;
        const block_end end = read_block(in, into, r, b);
        in.piece_end = no_limit;
        if (end != block_end::piece_end) return;
    }
}

// The same for a section without texts, where no highlight carries.
template <std::size_t n>
void read_records(source& in, mission& m, reading& r, const block<mission, n>& b, counted kind) {
    bool highlighted = false;
    read_records(in, m, m, highlighted, r, b, kind);
}

}  // namespace

void reading::warn(std::size_t at, std::string message) {
    diagnostics.push_back({severity::warning, at, std::move(message)});
}

void reading::note(std::size_t at, std::string message) {
    diagnostics.push_back({severity::note, at, std::move(message)});
}

void read_setup(source& in, mission& m, reading& r) {
    m.counts = {};
    m.coords_sets = 1;
    r.where.coordinate_sets = nowhere;
    read_block(in, m, r, setup_block);
}

void read_briefing_setup(source& in, mission& m, reading& r) { read_block(in, m, r, briefing_setup_block); }

void read_objects(source& in, mission& m, reading& r) {
    given(r, counted::objects);
    m.objects.clear();
    r.where.objects.clear();
    r.where.coords1.clear();
    read_records(in, m, r, object_data_block, counted::objects);
}

void read_pages(source& in, mission& m, reading& r) {
    given(r, counted::pages);
    m.pages.clear();
    r.where.pages.clear();
    read_records(in, m, r, page_data_block, counted::pages);
}

void read_tags(source& in, mission& m, reading& r) {
    given(r, counted::tags);
    m.tags.clear();
    r.where.tags.clear();
    read_records(in, m, r, tag_data_block, counted::tags);
}

void read_texts(source& in, mission& m, reading& r) {
    given(r, counted::texts);
    m.texts.clear();
    m.texts_left = {};
    r.where.texts.clear();
    r.where.paragraphs.clear();
    bool highlighted = false;
    text_section section{m, highlighted, {}};
    read_records(in, section, m, highlighted, r, text_data_block, counted::texts);
}

bool read_piece(source& in, mission& m, bool& highlighted, reading& r, counted kind) {
    block_end end = block_end::closed;
    switch (kind) {
        case counted::objects: end = read_block(in, m, r, object_data_block); break;
        case counted::pages: end = read_block(in, m, r, page_data_block); break;
        case counted::texts: {
            text_section section{m, highlighted, {}};
            end = read_block(in, section, r, text_data_block);
            break;
        }
        case counted::tags: end = read_block(in, m, r, tag_data_block); break;
    }
    return end != block_end::piece_end;
}

std::vector<block_description> blocks() {
    std::vector<block_description> all;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const level_info& l = levels[k];
        all.push_back({l.opening, l.closing, info(l.parent).opening, described_keys(static_cast<level>(k))});
    }
    return all;
}

bool read_sections(source& in, mission& m, reading& r) {
    top_state top{m};
    read_block(in, top, r, top_block);
    return top.dump_requested;
}

}  // namespace assembler

#include "assembler/checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "assembler/page_play.h"
#include "format/cp437.h"
#include "format/map_projection.h"
#include "format/text_panels.h"
#include "format/times.h"

namespace assembler::checks {
namespace {

using format::word;

std::string number(long n) { return std::to_string(n); }

// Words a count for the end of a message: 0 gives "none", 1 with "text" and "texts" gives "1
// text", and 3 gives "3 texts".
std::string counted_as(std::size_t n, std::string_view one, std::string_view many) {
    if (n == 0) return "none";
    return number(static_cast<long>(n)) + " " + std::string(n == 1 ? one : many);
}

// The values are views, often into temporaries such as the result of number(). That works because
// message builds its own string before the full expression that made them ends; the views must not
// be kept for later.
void add(std::vector<diagnostic>& out, std::size_t at, id which, std::initializer_list<std::string_view> values) {
    out.push_back({severity::warning, at, message(which, values)});
}

bool printable(unsigned char c) { return c >= 32 && c <= 126; }

// The first character outside printable ASCII, a line end aside (kept by a caret before it, or a
// paragraph's own). Texts are most of a source, so eight bytes are looked at together, each
// byte's test kept to its own byte (no carry crosses into the next), and one by one only where
// one of them is unusual.
std::string_view::const_iterator first_unusual(std::string_view chars) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u, lows = ~highs;
    const auto unusual = [](char c) { return c != '\n' && !printable(static_cast<unsigned char>(c)); };
    std::size_t k = 0;
    for (; k + 8 <= chars.size(); k += 8) {
        std::uint64_t w;
        std::memcpy(&w, chars.data() + k, 8);
        const std::uint64_t below_32 = ~((w & lows) + (0x80 - 32) * ones) & ~w & highs;
        const std::uint64_t above_126 = (((w & lows) + ones) | w) & highs;
        const std::uint64_t x = w ^ ('\n' * ones);
        const std::uint64_t newline = ~(((x & lows) + lows) | x) & highs;
        if (((below_32 & ~newline) | above_126) == 0) continue;
        for (std::size_t j = k; j < k + 8; ++j)
            if (unusual(chars[j])) return chars.begin() + static_cast<std::ptrdiff_t>(j);
    }
    return std::find_if(chars.begin() + static_cast<std::ptrdiff_t>(k), chars.end(), unusual);
}

// The length of the UTF-8 sequence at the start of `bytes`, or 0 when it is not one.
std::size_t utf8_length(std::string_view bytes) {
    // `bytes` must hold at least one character, since the lead byte is read before any length
    // test.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // Lead bytes 80 to C1 get 0, as they are continuation bytes or could only start an overlong
    // form. Those from F5 up fall into the three-byte case here and are turned away by the `lead >
    // 0xF4` test that follows.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || length > bytes.size() || lead > 0xF4) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return 0;
    return length;
}

// A byte that starts no UTF-8 sequence counts as a character of length 1, so that callers still
// have something to show.
std::size_t character_length(std::string_view bytes) { return std::max<std::size_t>(1, utf8_length(bytes)); }

// The glyphs the game draws for the bytes of one character of the source.
std::string glyphs(std::string_view bytes) {
    // Each byte is looked up by itself in code page 437, so one UTF-8 character comes out as
    // several glyphs: 'é', the bytes C3 A9, shows as '├⌐'.
    std::string shown;
    for (const char c : bytes.substr(0, character_length(bytes)))
        format::append_utf8(shown, format::cp437[static_cast<unsigned char>(c)]);
    return shown;
}

// A character outside printable ASCII in a tag or text, with the glyphs the game shows for it.
void unusual_character(std::vector<diagnostic>& out, id which, std::size_t shown_number, std::string_view chars,
                       std::size_t written_at, std::string_view text) {
    // A line end kept by a caret before it is the caret pass's own doing, not a character given.
    const auto found = first_unusual(chars);
    // Only the first unusual character of a tag or text is told, so each gets at most one warning
    // here however many it holds.
    if (found == chars.end()) return;
    const std::string_view rest = chars.substr(static_cast<std::size_t>(found - chars.begin()));
    // A text lost its line ends and carets: its character is found again in the source.
    const std::size_t at = which == id::tag_character ? written_at + static_cast<std::size_t>(found - chars.begin())
                                                      : std::min(text.find(*found, written_at), text.size());
    // For a tag the offset is counted straight from where it was written. For a text it is the
    // first place from there on with the same byte, and the end of the source should the byte not
    // be found.
    add(out, at, which, {number(static_cast<long>(shown_number)), describe_bytes(rest), glyphs(rest)});
}

// The count a section's records reach beside the list the file holds.
struct kind_names {
    // One row for each kind of record: `declared` picks the field of the mission's counts, and
    // `held` measures the list itself. The table being constexpr, `held` is a plain function
    // pointer, so its lambdas cannot capture anything.
    counted kind;
    std::string_view records, section;
    word format::declared_counts::*declared;
    std::size_t (*held)(const format::mission&);
};

constexpr kind_names kinds[] = {
    {counted::objects, "objects", "object section", &format::declared_counts::objects,
     [](const format::mission& m) { return m.objects.size(); }},
    {counted::pages, "pages", "page section", &format::declared_counts::pages,
     [](const format::mission& m) { return m.pages.size(); }},
    {counted::tags, "tags", "tag section", &format::declared_counts::tags,
     [](const format::mission& m) { return m.tags.size(); }},
    {counted::texts, "texts", "text section", &format::declared_counts::texts,
     [](const format::mission& m) { return format::text_count(m); }},
};

// Why a count differs from its list: a :setup after the section, the section given again, or
// more records than a word counts.
enum class count_reason { late_setup, given_twice, too_many };

// Called once for each reason. Every call works out the reason for each kind anew and reports only
// the kinds whose reason is `told`, so a kind whose count differs is told about under one id and
// never under two.
void counts_differ(const subject& s, std::vector<diagnostic>& out, count_reason told) {
    for (const auto& k : kinds) {
        const long declared = s.mission.counts.*k.declared;
        const auto held = k.held(s.mission);
        if (declared == static_cast<long>(held)) continue;
        const auto& given = s.where.sections[static_cast<int>(k.kind)];
        // A :setup after a section of this kind that added records resets their count.
        const auto late_setup = std::find_if(s.where.setups.begin(), s.where.setups.end(), [&](std::size_t setup) {
            // A section that added no records does not matter here: a :setup after it has no count
            // to reset.
            return std::any_of(given.begin(), given.end(),
                               [&](const section_given& g) { return g.opening < setup && g.records > 0; });
        });
        // The order of the tests decides when several reasons hold. A section given twice with a
        // :setup after it is told as a late :setup; too many records is what remains when neither
        // of the others applies.
        const count_reason reason = late_setup != s.where.setups.end() ? count_reason::late_setup
                                    : given.size() > 1                  ? count_reason::given_twice
                                                                        : count_reason::too_many;
        // A kind with no section in the source is passed over, as there is no opening to point at;
        // the front() and back() calls below rely on this.
        if (reason != told || given.empty()) continue;
        const std::string values[] = {number(declared), std::string(k.records), number(static_cast<long>(held)),
                                      std::string(k.section)};
        switch (reason) {
            case count_reason::late_setup: {
                add(out, *late_setup, id::counts_after_setup, {values[0], values[1], values[2], values[3]});
                // This always finds a section, because late_setup was chosen by the same
                // condition. The note goes to the first section with records that stands before
                // the :setup.
                const auto earlier = std::find_if(given.begin(), given.end(), [&](const section_given& g) {
                    return g.opening < *late_setup && g.records > 0;
                });
                out.push_back({severity::note, earlier->opening, "the " + std::string(k.section) + " it comes after"});
                break;
            }
            case count_reason::given_twice:
                add(out, given.back().opening, id::counts_given_twice, {values[0], values[1], values[2], values[3]});
                out.push_back({severity::note, given.front().opening, "the first " + std::string(k.section)});
                break;
            case count_reason::too_many:
                add(out, given.back().opening, id::counts_too_many, {values[0], values[1], values[2], values[3]});
                break;
        }
    }
}

// Each command of each page, with where it stands.
template <typename visit>
void each_command(const subject& s, visit&& v) {
    // Visits pages in order and the commands of each in order, which the checks that remember the
    // page or time before depend on. Pages and commands without a known place are left out, hence
    // the smaller of the two sizes. The page number handed to `v` counts from 1, as messages show
    // it.
    const auto& pages = s.mission.pages;
    for (std::size_t p = 0; p < pages.size() && p < s.where.pages.size(); ++p) {
        const auto& commands = pages[p].commands;
        const auto& places = s.where.pages[p];
        const std::size_t n = std::min(commands.size(), places.commands.size());
        for (std::size_t c = 0; c < n; ++c) v(p + 1, commands[c], places.command(c));
    }
}

// An op that the format does not know shows as "?", so a message can still be made for it.
std::string_view keyword_of(const format::command& c) {
    const auto* entry = format::command_by_op(c.op);
    return entry ? entry->keyword : std::string_view("?");
}

// The records a command's first argument may name, numbered from `first`.
struct named_kind {
    format::record record;
    id which;
    long first;
    std::string_view one, many;
    std::size_t (*count)(const format::mission&);
};

constexpr named_kind named_kinds[] = {
    {format::record::text, id::text_missing, 1, "text", "texts", [](const format::mission& m) { return format::text_count(m); }},
    {format::record::tag, id::tag_missing, 0, "tag", "tags", [](const format::mission& m) { return m.tags.size(); }},
    {format::record::object, id::object_missing, 0, "object", "objects", [](const format::mission& m) { return m.objects.size(); }},
};

// Commands whose first argument names a record the mission lacks, of every kind in one walk.
void missing_references(const subject& s, std::vector<diagnostic>& out) {
    each_command(s, [&](std::size_t page, const format::command& c, std::size_t at) {
        const auto* entry = format::command_by_op(c.op);
        if (!entry) return;
        for (const named_kind& k : named_kinds) {
            if (entry->names != k.record) continue;
            const long named = c.arguments[0];
            const std::size_t count = k.count(s.mission);
            if (named >= k.first && named < k.first + static_cast<long>(count)) return;
            add(out, at, k.which, {number(static_cast<long>(page)), keyword_of(c), number(named), counted_as(count, k.one, k.many)});
        }
    });
}

// Where the line after the one `at` stands in begins, or `at` when a line begins there.
std::size_t next_line(std::string_view text, std::size_t at) {
    // An offset past the end is brought back to the end. In "ab\ncd", offset 1 gives 3, where "cd"
    // begins, and offset 3 stays 3.
    if (at == 0 || at > text.size() || text[at - 1] == '\n') return std::min(at, text.size());
    // On a last line without a line end, find gives npos; the minimum then makes it size - 1, and
    // adding 1 gives the end of the text. Offset 4 in "ab\ncd" thus gives 5.
    return std::min(text.find('\n', at), text.size() - 1) + 1;
}

// A page without end_cmds: the line to add after its last command, a reading time after the
// latest command, indented as it; a page without a command block gets one holding end_cmds at 0,
// indented as its :page.
void missing_end(const subject& s, std::vector<diagnostic>& out, std::size_t p) {
    const auto& page = s.mission.pages[p];
    const auto& place = s.where.pages[p];
    const bool in_block = place.after_commands != nowhere;
    const std::size_t at = next_line(s.text, in_block ? place.after_commands : place.opening + 1);
    long latest = -1;
    for (const auto& c : page.commands) latest = std::max<long>(latest, static_cast<std::uint16_t>(c.time));
    const long end_time = latest < 0 ? 0 : std::min<long>(latest + format::ticks_in(format::reading_seconds), UINT16_MAX);
    const std::string end = "end_cmds=" + number(end_time);
    const std::string_view indent = !in_block              ? indentation(s.text, place.opening)
                                    : page.commands.empty() ? indentation(s.text, at)
                                                            : indentation(s.text, place.command(page.commands.size() - 1));
    std::string lines = in_block ? std::string(indent) + end + "\n"
                                 : fill("{}:commands\n{}{}\n{}:ecommands\n", {indent, indent, end, indent});
    if (at == s.text.size() && !s.text.empty() && s.text.back() != '\n') lines.insert(0, "\n");
    const std::string added = in_block ? "'" + end + "'" : "':commands', '" + end + "' and ':ecommands'";
    out.push_back({severity::warning, at, message(id::no_end, {number(static_cast<long>(p + 1)), added})});
    out.back().fix = source_fix{at, 0, lines, "add " + added};
}

// The texts, each made once (from the source, where the texts stayed there) and looked at in one
// pass: the characters outside printable ASCII, and the lines it takes in each panel that a
// header or main command shows it in, up to its page's end_cmds (the game reads no further) and
// not later than its time (nothing shows after the page's end). Those past their panels are told
// at the commands, with a note at the text.
void texts_checked(const subject& s, std::vector<diagnostic>& out) {
    using format::page_kind, format::text_slot;
    const auto panels = format::panels_of(s.mission);
    const std::size_t texts = std::min(format::text_count(s.mission), s.where.texts.size());
    struct showing {
        std::size_t page, command, text, panel;
        page_kind kind;
        text_slot slot;
    };
    std::vector<showing> shows;
    std::vector<std::uint8_t> shown_in;  // by text: a bit per panel, once a command shows it there
    const auto& pages = s.mission.pages;
    for (std::size_t p = 0; p < pages.size() && p < s.where.pages.size(); ++p) {
        const auto& commands = pages[p].commands;
        const auto end = std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.op == format::end_op; });
        const page_kind kind = format::kind_of(pages[p]);
        const std::size_t n = std::min(static_cast<std::size_t>(end - commands.begin()), s.where.pages[p].commands.size());
        for (std::size_t c = 0; c < n; ++c) {
            const format::command& shows_text = commands[c];
            const auto slot = format::slot_shown_by(shows_text.op);
            const long id = shows_text.arguments[0];
            if (!slot || id < 1 || id > static_cast<long>(texts)) continue;
            if (end != commands.end() && shows_text.time > end->time) continue;
            const auto k = static_cast<std::size_t>(id - 1);
            if (shown_in.empty()) shown_in.assign(texts, 0);
            shows.push_back({p, c, k, format::panel_index(kind, *slot), kind, *slot});
            shown_in[k] |= static_cast<std::uint8_t>(1u << shows.back().panel);
        }
    }
    std::vector<std::array<int, format::panel_count>> lines(shown_in.size());  // by text and panel, where shown
    format::text scratch;
    for (std::size_t k = 0; k < texts; ++k) {
        // A paragraph without unusual characters gives a text without them (the caret pass only
        // drops carets and line ends): such a text is made only when a command shows it.
        const bool shown = k < shown_in.size() && shown_in[k] != 0;
        if (s.kept && !shown && first_unusual(s.kept->paragraph(k)) == s.kept->paragraph(k).end()) continue;
        const format::text& t = text_of(s.mission, s.kept, k, scratch);
        unusual_character(out, id::text_character, k + 1, t.chars, s.where.texts[k], s.text);
        for (std::size_t i = 0; shown && i < panels.size(); ++i)
            if (shown_in[k] & (1u << i)) lines[k][i] = static_cast<int>(format::lines_in(panels[i], t.chars).size());
    }
    for (const showing& w : shows) {
        const int taken = lines[w.text][w.panel];
        const format::panel& panel = panels[w.panel];
        if (taken <= panel.lines) continue;
        add(out, s.where.pages[w.page].command(w.command), id::text_past_panel,
            {number(static_cast<long>(w.page + 1)), keyword_of(pages[w.page].commands[w.command]),
             number(static_cast<long>(w.text + 1)), number(taken),
             format::triple_names[static_cast<std::size_t>(format::placed_by(w.kind, w.slot))], number(panel.lines)});
        out.push_back({severity::note, s.where.texts[w.text],
                       "text " + number(static_cast<long>(w.text + 1)) + " is here: its lines break at " +
                           number(panel.columns) + " characters"});
    }
}

// Plays each page's commands in the order they act (by time, the same time in stream order, up
// to end_cmds and not past its time): `each` sees a command with the screen before it acts,
// `moment` the commands of one time with the screen after them.
template <typename each_command_fn, typename moment_fn>
void play_pages(const subject& s, each_command_fn&& each, moment_fn&& moment) {
    std::vector<std::size_t> order;
    for (std::size_t p = 0; p < s.mission.pages.size() && p < s.where.pages.size(); ++p) {
        const auto& commands = s.mission.pages[p].commands;
        acting_order(s.mission.pages[p], s.where.pages[p].commands.size(), order);
        screen now;
        for (std::size_t i = 0, j = 0; i < order.size(); i = j) {
            for (j = i; j < order.size() && commands[order[j]].time == commands[order[i]].time; ++j) {
                each(p, order[j], now);
                act(now, commands[order[j]], order[j]);
            }
            moment(p, std::span(order).subspan(i, j - i), now);
        }
    }
}

// The line of each command of a page, counted once a message names one: pages are played in
// source order, so the counting goes once through the source.
struct command_lines {
    std::string_view text;
    std::size_t counted_to = 0, line = 1;
    std::size_t page = nowhere;
    std::vector<std::size_t> lines{};

    std::string of(const page_places& places, std::size_t page_index, std::size_t k) {
        if (page != page_index) {
            page = page_index;
            lines.clear();
            for (std::size_t c = 0; c < places.commands.size(); ++c) {
                const std::size_t at = std::clamp(places.command(c), counted_to, text.size());
                line += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted_to),
                                                            text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
                counted_to = at;
                lines.push_back(line);
            }
        }
        return number(static_cast<long>(lines[k]));
    }
};

// A box or tag slot given something else while what it holds still shows: that goes. The same
// tag again in its own slot is a move, the same object again changes nothing.
void slot_reused(const subject& s, std::vector<diagnostic>& out, command_lines& lines, std::size_t p, std::size_t k,
                 const screen& now) {
    const auto& commands = s.mission.pages[p].commands;
    const auto slot = slot_of(commands[k].op);
    if (!slot) return;
    const auto& held = now.*slot->held();
    const auto& earlier = held[slot->index];
    if (!earlier || commands[*earlier].arguments[0] == commands[k].arguments[0]) return;
    const auto free = std::find(held.begin(), held.end(), std::nullopt);
    const std::string way = free == held.end() ? std::string(slot->tag ? "every tag slot is taken" : "every box is taken")
                                               : slot_filled{slot->tag, static_cast<std::size_t>(free - held.begin())}.name() + " is free";
    add(out, s.where.pages[p].command(k), id::slot_reused,
        {number(static_cast<long>(p + 1)), keyword_of(commands[k]), slot->name(), filling(*slot, commands[*earlier]),
         lines.of(s.where.pages[p], p, *earlier), way});
}

// One tag in two slots at once prints over itself.
void tag_twice(const subject& s, std::vector<diagnostic>& out, command_lines& lines, std::size_t p, std::size_t k,
               const screen& now) {
    const auto& commands = s.mission.pages[p].commands;
    const auto slot = slot_of(commands[k].op);
    if (!slot || !slot->tag) return;
    for (std::size_t other = 0; other < named_slots; ++other) {
        const auto& shown = now.tags[other];
        if (other == slot->index || !shown || commands[*shown].arguments[0] != commands[k].arguments[0]) continue;
        add(out, s.where.pages[p].command(k), id::tag_twice,
            {number(static_cast<long>(p + 1)), keyword_of(commands[k]), number(commands[k].arguments[0]),
             slot_filled{true, other}.name(), lines.of(s.where.pages[p], p, *shown)});
        return;
    }
}

// The checks of the screen as the commands act, in one play of the pages: a slot reused, a tag
// shown twice (as each command acts), and a box or tag placed where a text panel shows a text at
// that moment, which covers it.
void screen_checked(const subject& s, std::vector<diagnostic>& out) {
    using format::text_slot;
    command_lines lines{s.text};
    const auto texts = static_cast<long>(std::min(format::text_count(s.mission), s.where.texts.size()));
    std::vector<std::array<int, 2>> text_lines;  // by text and slot, once a moment needs it
    format::text scratch;
    const auto covered = [&](text_slot slot, long id, format::pixel at) {
        const format::panel panel = format::panel_of(s.mission, format::page_kind::map, slot);
        if (text_lines.empty()) text_lines.assign(static_cast<std::size_t>(texts), {-1, -1});
        int& taken = text_lines[static_cast<std::size_t>(id - 1)][slot == text_slot::main ? 1 : 0];
        if (taken < 0)
            taken = static_cast<int>(format::lines_in(panel, text_of(s.mission, s.kept, static_cast<std::size_t>(id - 1), scratch).chars).size());
        const int bottom = panel.y + std::min(taken, panel.lines) * format::line_height;
        return at.x >= panel.x && at.x < panel.x + panel.columns * format::cell_width && at.y >= panel.y && at.y < bottom;
    };
    const auto each = [&](std::size_t p, std::size_t k, const screen& now) {
        slot_reused(s, out, lines, p, k, now);
        tag_twice(s, out, lines, p, k, now);
    };
    play_pages(s, each, [&](std::size_t p, std::span<const std::size_t> acted, const screen& now) {
        const auto& page = s.mission.pages[p];
        for (const std::size_t k : acted) {
            const format::command& c = page.commands[k];
            const auto slot = slot_of(c.op);
            if (!slot || (now.*slot->held())[slot->index] != k) continue;
            const long named = c.arguments[0];
            format::pixel at;
            if (slot->tag) {
                at = format::project(s.mission, now.center, now.zoom, c.arguments[1], c.arguments[2]);
            } else {
                if (named < 0 || named >= static_cast<long>(s.mission.objects.size())) continue;
                const auto& xyz = format::shown_coordinates(s.mission, s.mission.objects[static_cast<std::size_t>(named)], page.view_coord_set);
                at = format::project(s.mission, now.center, now.zoom, xyz[0], xyz[1]);
            }
            if (!format::on_screen(at)) continue;
            for (const auto& [text_slot_shown, shown_by] : {std::pair{text_slot::header, now.header}, std::pair{text_slot::main, now.main}}) {
                if (!shown_by) continue;
                const long id = page.commands[*shown_by].arguments[0];
                if (id < 1 || id > texts || !covered(text_slot_shown, id, at)) continue;
                add(out, s.where.pages[p].command(k), id::under_panel,
                    {number(static_cast<long>(p + 1)), keyword_of(c), slot->tag ? filling(*slot, c) : "the box on " + filling(*slot, c),
                     text_slot_shown == text_slot::header ? "header's" : "main text's",
                     format::triple_names[static_cast<std::size_t>(format::placed_by(format::page_kind::map, text_slot_shown))],
                     number(id)});
                break;
            }
        }
    });
}

// Where the caret pass keeps a line end of a paragraph's raw characters (right after a caret
// that flips the highlight), and which of the text's characters it becomes.
struct kept_line_end {
    std::size_t raw, character;
};

std::vector<kept_line_end> kept_line_ends(std::string_view raw) {
    std::vector<kept_line_end> kept;
    if (raw.find("^\n") == std::string_view::npos) return kept;
    std::size_t character = 0;
    for (std::size_t r = 0; r < raw.size(); ++character) {
        if (raw[r] == '\n') ++r;
        if (r < raw.size() && raw[r] == '^') ++r;
        if (r >= raw.size()) break;
        if (raw[r] == '\n') kept.push_back({r, character});
        ++r;
    }
    return kept;
}

// The first lines of a text its panel shows, as characters.
std::vector<std::string_view> shown_lines(const format::panel& panel, std::string_view chars) {
    std::vector<std::string_view> shown;
    for (const auto& line : format::lines_in(panel, chars)) {
        if (static_cast<int>(shown.size()) == panel.lines) break;
        shown.push_back(chars.substr(line.begin, line.length));
    }
    return shown;
}

// A line end a caret keeps inside a text, where it breaks a line the pilot would see go on. A
// line end at the text's end changes nothing on the screen and is not told.
void line_ends_kept(const subject& s, std::vector<diagnostic>& out) {
    const std::size_t texts = std::min({format::text_count(s.mission), s.where.texts.size(), s.where.paragraphs.size()});
    // The panels each text is shown in, a map page's or a text page's header or main: only a
    // text shown is looked at.
    std::vector<std::array<bool, format::panel_count>> panels(texts);
    for (std::size_t p = 0; p < s.mission.pages.size(); ++p) {
        const format::page_kind kind = format::kind_of(s.mission.pages[p]);
        for (const auto& c : s.mission.pages[p].commands) {
            const auto slot = format::slot_shown_by(c.op);
            if (!slot || c.arguments[0] < 1 || static_cast<std::size_t>(c.arguments[0]) > texts) continue;
            panels[static_cast<std::size_t>(c.arguments[0] - 1)][format::panel_index(kind, *slot)] = true;
        }
    }
    std::vector<std::vector<kept_line_end>> kept(texts);
    for (std::size_t k = 0; k < texts; ++k) {
        if (std::none_of(panels[k].begin(), panels[k].end(), [](bool shown) { return shown; })) continue;
        kept[k] = kept_line_ends(s.text.substr(s.where.texts[k], s.where.paragraphs[k].size));
        if (!kept[k].empty() && kept[k].back().raw + 1 == s.where.paragraphs[k].size) kept[k].pop_back();
    }
    const auto all_panels = format::panels_of(s.mission);
    format::text scratch;
    for (std::size_t k = 0; k < texts; ++k) {
        if (kept[k].empty()) continue;
        const std::string chars = text_of(s.mission, s.kept, k, scratch).chars;
        for (const kept_line_end& end : kept[k]) {
            const std::string without = chars.substr(0, end.character) + chars.substr(end.character + 1);
            const auto changed = [&](format::page_kind kind, format::text_slot slot) {
                const std::size_t panel = format::panel_index(kind, slot);
                return panels[k][panel] && shown_lines(all_panels[panel], chars) != shown_lines(all_panels[panel], without);
            };
            for (const auto& [kind, slot] : {std::pair{format::page_kind::map, format::text_slot::header},
                                             std::pair{format::page_kind::map, format::text_slot::main},
                                             std::pair{format::page_kind::text, format::text_slot::header},
                                             std::pair{format::page_kind::text, format::text_slot::main}}) {
                if (!changed(kind, slot)) continue;
                // The caret stands right before the line end; after it, the next line begins.
                const std::string_view raw = s.text.substr(s.where.texts[k], s.where.paragraphs[k].size);
                const bool caret_next = end.raw + 1 < raw.size() && raw[end.raw + 1] == '^';
                const std::size_t caret = s.where.texts[k] + end.raw - 1;
                const std::string_view before = raw.substr(0, end.raw - 1);
                const std::size_t word = before.find_last_of(" \n");
                add(out, caret, id::line_end_kept,
                    {number(static_cast<long>(k + 1)), before.substr(word == std::string_view::npos ? 0 : word + 1),
                     format::triple_names[static_cast<std::size_t>(format::placed_by(kind, slot))]});
                out.back().fix = caret_next ? source_fix{caret, 3, "\n", "drop this caret and the one after the line end"}
                                            : source_fix{caret, 2, "\n^", "move the caret to the start of the next line"};
                break;
            }
        }
    }
}
}  // namespace

const std::vector<check> table{
    // One walk over the commands finds the records missing of every kind.
    {id::text_missing, "page {}: {} shows text {}, but the mission has {} (texts count from 1)", missing_references},
    // One pass over the texts makes the lines of each and finds its unusual characters too.
    {id::text_past_panel, "page {}: {} shows text {} in {} lines, but its panel, placed by {}, holds {}", texts_checked},
    {id::tag_missing, "page {}: {} places tag {}, but the mission has {} (tags count from 0)", nullptr},
    {id::object_missing, "page {}: {} boxes object {}, but the mission has {} (objects count from 0)", nullptr},
    {id::view_set_missing, "page {}: view_coord_set {} is not a coordinate set of the mission, which has {} (counted from 0)",
     [](const subject& s, std::vector<diagnostic>& out) {
         for (std::size_t p = 0; p < s.mission.pages.size() && p < s.where.pages.size(); ++p) {
             const word set = s.mission.pages[p].view_coord_set;
             if (set >= 0 && set < s.mission.coords_sets) continue;
             const auto& place = s.where.pages[p];
             add(out, place.view_coord_set == nowhere ? place.opening : place.view_coord_set, id::view_set_missing,
                 {number(static_cast<long>(p + 1)), number(set),
                  counted_as(static_cast<std::size_t>(std::max<word>(s.mission.coords_sets, 0)), "set", "sets")});
         }
     }},
    {id::no_end, "page {} has no end_cmds: the game reads on past its last command; add {} before this line",
     [](const subject& s, std::vector<diagnostic>& out) {
         for (std::size_t p = 0; p < s.mission.pages.size() && p < s.where.pages.size(); ++p) {
             const auto& commands = s.mission.pages[p].commands;
             if (std::none_of(commands.begin(), commands.end(), [](const auto& c) { return c.op == format::end_op; }))
                 missing_end(s, out, p);
         }
     }},
    {id::no_pages, "the mission has no pages: the file holds one page of no commands, without end_cmds",
     [](const subject& s, std::vector<diagnostic>& out) {
         const auto& m = s.mission;
         const bool empty = m.objects.empty() && m.tags.empty() && format::text_count(m) == 0;  // told as an empty mission
         if (m.pages.empty() && !empty) add(out, 0, id::no_pages, {});
     }},
    {id::after_end, "page {}: {} comes after end_cmds, which ends the page; the game never reads it",
     [](const subject& s, std::vector<diagnostic>& out) {
         std::size_t ended = 0;  // the page whose end_cmds has been met
         std::size_t told = 0;   // the page already told about
         each_command(s, [&](std::size_t page, const format::command& c, std::size_t at) {
             if (ended == page && told != page) {
                 add(out, at, id::after_end, {number(static_cast<long>(page)), keyword_of(c)});
                 told = page;
             }
             if (c.op == format::end_op) ended = page;
         });
     }},
    {id::time_backwards, "page {}: {} at time {} comes after time {}; times go forward within a page",
     [](const subject& s, std::vector<diagnostic>& out) {
         std::size_t current = 0;
         word last = 0;
         each_command(s, [&](std::size_t page, const format::command& c, std::size_t at) {
             if (page == current && c.time < last)
                 add(out, at, id::time_backwards, {number(static_cast<long>(page)), keyword_of(c), number(c.time), number(last)});
             current = page;
             last = c.time;
         });
     }},
    // One play of the pages finds the slots reused, the tags shown twice and what goes under a panel.
    {id::slot_reused, "page {}: {} reuses {} while it still shows {} from line {}, which goes; {}", screen_checked},
    {id::tag_twice, "page {}: {} shows tag {}, which {} still shows from line {}: the two print over each other", nullptr},
    {id::under_panel, "page {}: {} puts {} under the {} panel, placed by {}, which shows text {} at that moment",
     nullptr},
    {id::line_end_kept,
     "text {} keeps the line end after '{}^', which breaks its line in the panel placed by {}; a caret at the "
     "start of the next line keeps the highlight and not the line end",
     line_ends_kept},
    {id::counts_after_setup,
     "the file declares {} {} but holds {}: this :setup comes after the {} and resets its count; give :setup first",
     [](const subject& s, std::vector<diagnostic>& out) { counts_differ(s, out, count_reason::late_setup); }},
    {id::counts_given_twice,
     "the file declares {} {} but holds {}: the {} is given again, and its list starts afresh while its count goes on",
     [](const subject& s, std::vector<diagnostic>& out) { counts_differ(s, out, count_reason::given_twice); }},
    {id::counts_too_many, "the file declares {} {} but holds {}: the {} holds more than the file's count, a 16-bit word, can say",
     [](const subject& s, std::vector<diagnostic>& out) { counts_differ(s, out, count_reason::too_many); }},
    {id::coords1_one_set,
     "coords1 is not written: the mission has one coordinate set; number_of_coordinate_sets=2 in :setup gives two",
     [](const subject& s, std::vector<diagnostic>& out) {
         if (s.where.coords1.empty() || s.where.setups.empty() || s.mission.coords_sets == 2) return;
         add(out, s.where.coords1.front(), id::coords1_one_set, {});
         if (s.where.coordinate_sets != nowhere)
             out.push_back({severity::note, s.where.coordinate_sets, "the number of coordinate sets is given here"});
     }},
    {id::coords1_without_setup,
     "coords1 is not written: without :setup the mission has one coordinate set; a :setup with "
     "number_of_coordinate_sets=2 gives two",
     [](const subject& s, std::vector<diagnostic>& out) {
         if (!s.where.coords1.empty() && s.where.setups.empty()) add(out, s.where.coords1.front(), id::coords1_without_setup, {});
     }},
    {id::field_cut, "{} is {} characters; the file keeps {}: '{}'", nullptr},
    {id::field_character, "the {} drops {}: names and cargo keep only characters 32 to 126", nullptr},
    {id::tag_character, "tag {}: {} shows as '{}' in the game",
     [](const subject& s, std::vector<diagnostic>& out) {
         for (std::size_t k = 0; k < s.mission.tags.size() && k < s.where.tags.size(); ++k)
             unusual_character(out, id::tag_character, k, s.mission.tags[k], s.where.tags[k], s.text);
     }},
    {id::text_character, "text {}: {} shows as '{}' in the game", nullptr},
    {id::odd_carets, "text {} switches its highlight an odd number of times: the highlight carries on into the next text",
     nullptr},
    {id::too_many_tags, "tag {} is past the {} slots of the tag section: a reader takes what follows for more tags",
     [](const subject& s, std::vector<diagnostic>& out) {
         const auto slots = static_cast<std::size_t>(format::tag_slots);
         if (s.mission.tags.size() > slots && s.where.tags.size() > slots)
             add(out, s.where.tags[slots], id::too_many_tags, {number(format::tag_slots), number(format::tag_slots)});
     }},
    {id::empty_mission, "the mission is empty: no objects, pages, tags or texts",
     [](const subject& s, std::vector<diagnostic>& out) {
         const auto& m = s.mission;
         if (m.objects.empty() && m.pages.empty() && m.tags.empty() && format::text_count(m) == 0)
             add(out, 0, id::empty_mission, {});
     }},
    {id::tag_too_long, "tag is {} characters; at most {} fit on its line", nullptr},
    {id::text_too_long,
     "text {} gathers {} characters, line ends included; at most {} fit, so it keeps the {} before the line that passes",
     nullptr},
    {id::number_out_of_range, "{} is {}, which its field does not hold ({}): the file and the game read {}", nullptr},
    {id::number_split, "{} is read as {} and {}", nullptr},
    {id::text_line_like_key, "text {} goes on with this line, which looks like '{}': did a blank line go missing before this line?",
     nullptr},
    {id::type_unknown, "object {}: type '{}' is not a type;{} it stays '{}'", nullptr},
    {id::reaction_unknown, "object {}: reaction '{}' is not a reaction;{} it stays '{}'", nullptr},
    {id::map_style_unknown, "map style '{}' is not a map style;{} it becomes 'space'", nullptr},
};

std::string message(id which, std::initializer_list<std::string_view> values) {
    // A search through the rows by id, so the order of the table need not follow the order of the
    // enum.
    const auto entry = std::find_if(table.begin(), table.end(), [&](const check& c) { return c.which == which; });
    return fill(entry->message, values);
}

std::string describe_bytes(std::string_view bytes) {
    const std::size_t length = utf8_length(bytes);
    std::string hex;
    // When the bytes are not UTF-8 the length is 0, and only the first byte is shown.
    for (const char c : bytes.substr(0, std::max<std::size_t>(1, length))) {
        // Room for a space, two hex digits and the terminating zero; the cast to unsigned char
        // keeps a byte such as C3 from being widened as a negative number with more digits.
        char cell[4];
        std::snprintf(cell, sizeof cell, " %02X", static_cast<unsigned char>(c));
        hex += cell;
    }
    if (length == 0) return "byte" + hex;
    return "'" + std::string(bytes.substr(0, length)) + "' (UTF-8 bytes" + hex + ")";
}

void run_all(const subject& s, std::vector<diagnostic>& out) {
    // Diagnostics are appended in table order, with notes right after their warning; read_once
    // sorts them by place afterwards. An exception from a check passes through to the caller and
    // the remaining checks do not run.
    for (const auto& c : table)
        if (c.run) c.run(s, out);
}

}  // namespace assembler::checks

/*
 * Turns a parsed briefing into data that can be looked up by time: each page gets its commands, a
 * full copy of the screen after each of them, and notices for what cannot be shown. A constant
 * table pairs ops with effects; the page builder checks the commands against the mission, orders
 * them by time and then runs each effect once. The queries further down only search acting_order
 * and read the stored states, so steps, acting_order and end must stay in agreement. The last
 * functions put commands into words and select steps or notices for a moment.
 */
#include "playback/timeline.h"

#include <algorithm>
#include <cstdio>

namespace playback {

namespace {

// ---- what each command does: one function each ------------------------------------------------

using effect = void (*)(state&, const format::command&);

void clear_text(state& s, const format::command&) { s.header.reset(), s.main.reset(); }
void show_header(state& s, const format::command& c) { s.header = c.arguments[0]; }
void show_main(state& s, const format::command& c) { s.main = c.arguments[0]; }
void set_center(state& s, const format::command& c) { s.center = {c.arguments[0], c.arguments[1]}; }
void set_zoom(state& s, const format::command& c) { s.zoom = {c.arguments[0], c.arguments[1]}; }
void clear_boxes(state& s, const format::command&) { s.boxes = {}; }
void clear_tags(state& s, const format::command&) { s.tags = {}; }
// The slot is a template argument because an effect is a plain function pointer, with no room to
// carry a slot number.
template <int slot>
void place_box(state& s, const format::command& c) { s.boxes[slot] = c.arguments[0]; }
template <int slot>
void place_tag(state& s, const format::command& c) {
    s.tags[slot] = tag_mark{c.arguments[0], c.arguments[1], c.arguments[2]};
}
// Commands with this effect still become steps, whose state equals the one before them.
void nothing(state&, const format::command&) {}

// What a command refers to, for the check that it exists.
enum class reference { none, text, object, tag };

// The op here serves only the compile-time check below the table; lookup goes by position.
struct command_kind {
    word op;
    effect apply;
    reference refers = reference::none;
    bool known = true;  // false: the game's command does something no one has described
};

// Row k must describe entry k of format::commands, because kind_of carries an index from one table
// to the other. A new command needs its row at the same place in both.
constexpr auto kinds = std::to_array<command_kind>({
    {1, nothing, reference::none, false},
    {10, clear_text},
    {11, show_header, reference::text},
    {12, show_main, reference::text},
    {14, nothing, reference::none, false},
    {15, set_center},
    {16, set_zoom},
    {21, clear_boxes},
    {22, place_box<0>, reference::object},
    {23, place_box<1>, reference::object},
    {24, place_box<2>, reference::object},
    {25, place_box<3>, reference::object},
    {26, clear_tags},
    {27, place_tag<0>, reference::tag},
    {28, place_tag<1>, reference::tag},
    {29, place_tag<2>, reference::tag},
    {30, place_tag<3>, reference::tag},
    {31, place_tag<4>, reference::tag},
    {format::end_op, nothing},
});

// Every command of the table has its effect, in the table's order.
static_assert([] {
    // If this table were the longer one, reading past format::commands would not be a constant
    // expression, so the build stops in that case too.
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].op != format::commands[k].op) return false;
    return kinds.size() == format::commands.size();
}());

// Relies on command_by_op returning a pointer into format::commands, whose distance from the start
// is the row. Op 12 is entry 3, so it gets row 3, show_main. Null for an op the table lacks.
const command_kind* kind_of(word op) {
    const format::command_entry* entry = format::command_by_op(op);
    return entry ? &kinds[static_cast<std::size_t>(entry - format::commands.data())] : nullptr;
}

std::string number(long n) { return std::to_string(n); }

// A reference that points at nothing: "text 9 does not exist". Texts count from 1, objects and
// tags from 0, as the viewer numbers them.
std::optional<std::string> missing(const format::mission& m, reference r, word id) {
    switch (r) {
        case reference::none: return std::nullopt;
        case reference::text:
            // With 3 texts, ids 1 to 3 exist; with 3 objects, ids 0 to 2 do.
            if (id >= 1 && static_cast<std::size_t>(id) <= m.texts.size()) return std::nullopt;
            return "text " + number(id) + " does not exist";
        case reference::object:
            if (id >= 0 && static_cast<std::size_t>(id) < m.objects.size()) return std::nullopt;
            return "object " + number(id) + " does not exist";
        case reference::tag:
            if (id >= 0 && static_cast<std::size_t>(id) < m.tags.size()) return std::nullopt;
            return "tag " + number(id) + " does not exist";
    }
    return std::nullopt;
}

// "text 3 runs past its panel: 6 of its 7 lines are shown", when the text that the command
// shows on a page of `kind` takes more lines than its panel holds.
std::optional<std::string> past_panel(const format::mission& m, page_kind kind, const format::command& c) {
    const auto slot = format::slot_shown_by(c.op);
    const word id = c.arguments[0];
    // A text that does not exist is left to missing(), which has its own notice for it. The test
    // also keeps the index id - 1 below within range.
    if (!slot || id < 1 || static_cast<std::size_t>(id) > m.texts.size()) return std::nullopt;
    const format::panel panel = format::panel_of(m, kind, *slot);
    const std::size_t lines = format::lines_in(panel, m.texts[static_cast<std::size_t>(id - 1)].chars).size();
    if (lines <= static_cast<std::size_t>(panel.lines)) return std::nullopt;
    return "text " + number(id) + " runs past its panel: " + number(panel.lines) + " of its " +
           number(static_cast<long>(lines)) + " lines are shown";
}

}  // namespace

// The caller must pass a page index below m.pages.size(); it is not checked. Notices gather in a
// local list first, so that only this page's are sorted and those already in the caller's list
// stay in front.
page_timeline make_page_timeline(const format::mission& m, std::size_t page, std::vector<notice>& notices) {
    const format::page& source = m.pages[page];
    const int number_from_1 = static_cast<int>(page) + 1;
    page_timeline p;
    p.kind = format::kind_of(source);
    p.view_coord_set = source.view_coord_set;
    std::vector<notice> found;
    const auto note = [&](int time, std::string what) { found.push_back({number_from_1, time, std::move(what)}); };

    // The value stays in view_coord_set as the file gave it; the fallback to set 0 is not applied
    // here.
    if (p.view_coord_set < 0 || p.view_coord_set >= m.coords_sets)
        note(0, "the page views coordinate set " + number(p.view_coord_set) + ", which the file lacks; set 0 is shown");
    std::optional<int> unknown_at;
    // Declared outside the loop because the count of commands behind the end needs it: with 10
    // commands and the end at index 6, 10 - 6 - 1 = 3 are left over.
    std::size_t k = 0;
    for (; k < source.commands.size(); ++k) {
        const format::command& c = source.commands[k];
        const command_kind* kind = kind_of(c.op);
        if (!kind) {
            note(c.time, "unknown command " + number(c.op) + ": the page plays up to it");
            unknown_at = c.time;
            break;
        }
        // The step is kept all the same, so its effect puts the missing id into the state. Code
        // that reads a state cannot assume that its ids exist.
        if (auto what = missing(m, kind->refers, c.arguments[0])) note(c.time, std::move(*what));
        if (!kind->known) note(c.time, "command " + number(c.op) + " does nothing known");
        // The state stays empty until the acting order is known, since a later command in the
        // stream may act earlier.
        p.steps.push_back({c, {}});
        if (c.op == format::end_op) {
            p.has_end = true;
            break;
        }
    }
    if (p.has_end) {
        p.end = p.steps.back().command.time;
        if (const std::size_t after = source.commands.size() - k - 1; after > 0)
            note(p.end, number(static_cast<long>(after)) + " commands after the end are not played");
    } else {
        // Takes the greatest time rather than the last, as stream order need not be time order. An
        // unknown command has no step, so its time is added separately; a page with no commands
        // ends at 0.
        for (const step& s : p.steps) p.end = std::max<int>(p.end, s.command.time);
        if (unknown_at)
            p.end = std::max(p.end, *unknown_at);
        else
            note(p.end, "the page has no end command");
    }

    p.acting_order.resize(p.steps.size());
    for (std::size_t i = 0; i < p.steps.size(); ++i) p.acting_order[i] = i;
    // Stability keeps commands of the same time in stream order: times 30, 10, 30 give the order
    // 1, 0, 2. The binary search in acted_by depends on this sorting.
    std::stable_sort(p.acting_order.begin(), p.acting_order.end(), [&](std::size_t a, std::size_t b) {
        return p.steps[a].command.time < p.steps[b].command.time;
    });
    // A command later than the end gets that notice alone; its text is not measured, as it is not
    // shown.
    for (const step& s : p.steps) {
        if (s.command.time > p.end)
            note(s.command.time, "a command at " + number(s.command.time) + " comes after the page's end at " +
                                     number(p.end) + " and never shows");
        else if (auto what = past_panel(m, p.kind, s.command))
            note(s.command.time, std::move(*what));
    }
    state now;
    // Each step stores the whole running state, so a query needs no replay. kind_of cannot return
    // null here, because the first loop stops at an unknown op before making a step of it.
    for (const std::size_t i : p.acting_order) {
        kind_of(p.steps[i].command.op)->apply(now, p.steps[i].command);
        p.steps[i].after = now;
    }
    // Clamped before sorting, so that the order follows the final times: with the end at 90, a
    // notice for a command at 120 moves to 90. Every notice in this list has a time, as note()
    // sets one.
    for (notice& n : found) n.time = std::min(*n.time, p.end);
    std::stable_sort(found.begin(), found.end(), [](const notice& a, const notice& b) { return a.time < b.time; });
    notices.insert(notices.end(), found.begin(), found.end());
    return p;
}

std::vector<notice> file_notices(const std::vector<format::loss>& losses) {
    std::vector<notice> out;
    for (const auto& l : losses) out.push_back({0, std::nullopt, format::describe(l)});
    return out;
}

timeline make_timeline(const format::mission& m, const std::vector<format::loss>& losses) {
    timeline t;
    // The file's notices go in first, since the page builder only appends.
    t.notices = file_notices(losses);
    for (std::size_t k = 0; k < m.pages.size(); ++k) t.pages.push_back(make_page_timeline(m, k, t.notices));
    return t;
}

played_file read_for_playing(std::span<const std::uint8_t> bytes) {
    auto reading = format::read_mission(bytes, playing_options);
    // Must come before the content is moved out below, or it would read an emptied mission.
    timeline t = make_timeline(reading.content, reading.losses);
    return {std::move(reading.content), std::move(t)};
}

// Steps at exactly `time` count as acted: for times 10, 30, 30, 50, asking for 30 gives 3. The
// page's end is not considered, so callers that care clamp the time first.
std::size_t acted_by(const page_timeline& p, int time) {
    const auto past = std::upper_bound(p.acting_order.begin(), p.acting_order.end(), time,
                                       [&](int t, std::size_t i) { return t < p.steps[i].command.time; });
    return static_cast<std::size_t>(past - p.acting_order.begin());
}

const step* last_step_at(const page_timeline& p, int time) {
    // With the end at 90, asking for 200 answers as for 90, which keeps commands after the end off
    // the screen.
    const std::size_t n = acted_by(p, std::min(time, p.end));
    return n == 0 ? nullptr : &p.steps[p.acting_order[n - 1]];
}

state state_at(const page_timeline& p, int time) {
    const step* s = last_step_at(p, time);
    return s ? s->after : state{};
}

std::vector<int> moments(const page_timeline& p) {
    std::vector<int> times;
    for (const std::size_t i : p.acting_order) {
        const int t = p.steps[i].command.time;
        // Equal times are neighbours in acting order, so comparing with the last one kept removes
        // all duplicates.
        if (t <= p.end && (times.empty() || times.back() != t)) times.push_back(t);
    }
    return times;
}

std::string command_line(const format::command& c) {
    const format::command_entry* entry = format::command_by_op(c.op);
    if (!entry) return "Unknown command " + number(c.op);
    char line[128];
    // Each line is a constant format of the command table taking up to three numbers.
    std::snprintf(line, sizeof line, entry->line.data(), c.arguments[0], c.arguments[1], c.arguments[2]);
    return line;
}

std::string command_name(const format::command& c) {
    const format::command_entry* entry = format::command_by_op(c.op);
    if (!entry) return "unknown";
    if (!entry->keyword.empty()) return std::string(entry->keyword);
    return "op " + number(c.op);
}

std::string command_source(const format::command& c) {
    const format::command_entry* entry = format::command_by_op(c.op);
    std::string out = entry && !entry->keyword.empty() ? std::string(entry->keyword) : "op " + number(c.op);
    out += '=' + number(c.time);
    // Prints only as many arguments as the op takes, not all that the command stores.
    for (int k = 0; k < format::arguments_of(c.op); ++k) out += ' ' + number(c.arguments[static_cast<std::size_t>(k)]);
    return out;
}

std::string step_source(const timeline& t, const step& s) {
    if (s.line == 0) return command_source(s.command);
    return t.source + ':' + number(static_cast<long>(s.line)) + ": " + command_source(s.command);
}

std::vector<const step*> steps_of_moment(const page_timeline& p, int time) {
    std::vector<const step*> out;
    // Finds the last step to have acted, walks back to the first of the same time, then collects
    // forward. For times 10, 30, 30, 50 at 40, n goes from 3 back to 1 and the steps at indexes 1
    // and 2 are returned.
    std::size_t n = acted_by(p, std::min(time, p.end));
    if (n == 0) return out;
    const int moment = p.steps[p.acting_order[n - 1]].command.time;
    while (n > 0 && p.steps[p.acting_order[n - 1]].command.time == moment) --n;
    for (; n < p.acting_order.size() && p.steps[p.acting_order[n]].command.time == moment; ++n)
        out.push_back(&p.steps[p.acting_order[n]]);
    return out;
}

// The pointers lead into t.notices and last only while that vector is unchanged.
std::vector<const notice*> notices_at(const timeline& t, int page, int time) {
    std::vector<const notice*> out;
    for (const notice& n : t.notices)
        if (n.page == 0 || (n.page == page && n.time && *n.time <= time)) out.push_back(&n);
    return out;
}

}  // namespace playback

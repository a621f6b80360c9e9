// What the number or key under the cursor means.
#include <algorithm>
#include <string>

#include "assembler/page_play.h"
#include "assembler/source.h"
#include "format/map_projection.h"
#include "format/text_panels.h"
#include "lsp/features.h"
#include "lsp/key_descriptions.h"
#include "lsp/records.h"

namespace lsp {
namespace {

using format::word;

// Compared with a command's op in about_view_number, where the two place their coordinates alike
// but are explained differently.
constexpr word center_op = 15, zoom_op = 16;

std::string triple(const format::triple_value& v) {
    return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]);
}

// Takes an offset in the source as read, converts it to one in the document, and adds 1 because
// positions count lines from 0.
std::string line_number(const open_document& d, const analysis& a, std::size_t at) {
    return std::to_string(d.text.position_of(a.to_document(at)).line + 1);
}

// The lines the text takes in the panel its command shows it in, on the command's page.
std::string panel_lines(const format::mission& m, const reference& r, const format::text& text) {
    const format::page& page = m.pages[r.page];
    const auto slot = format::slot_shown_by(page.commands[r.command].op);
    // A command that shows its text in no panel adds nothing, and the hover then ends at the
    // character count.
    if (!slot) return {};
    const auto kind = format::kind_of(page);
    // The panel depends on the mission, the kind of page and the slot, so the same text can break
    // into different lines for another reference to it.
    const format::panel panel = format::panel_of(m, kind, *slot);
    const auto lines = format::lines_in(panel, text.chars);
    std::string out = "\non page " + std::to_string(r.page + 1) + (kind == format::page_kind::map ? " (a map page)" : " (a text page)") +
                      ", in the " + (*slot == format::text_slot::header ? "header" : "main") + " panel of " +
                      std::to_string(panel.columns) + " columns and " + std::to_string(panel.lines) + " lines:";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Written once, before the first line that does not fit: with a panel of 3 lines it comes
        // before the fourth, and a text of exactly 3 lines gets no such mark.
        if (static_cast<int>(k) == panel.lines) out += "\n(past the panel, not shown:)";
        out += "\n  " + text.chars.substr(lines[k].begin, lines[k].length);
    }
    return out;
}

std::string about_record(const open_document& d, const analysis& a, const reference& r) {
    const auto& m = a.checked.mission;
    // Turns the number as written into an index into the mission's records. Without one the answer
    // stops at the range that exists, so the cases below may use *k freely.
    const auto k = record_index(m, r.names, r.value);
    std::string out = record_label(r.names, r.value);
    if (!k) return out + " does not exist: the mission has " + record_range(m, r.names);
    const std::size_t defined = definition_of(a, r.names, r.value);
    switch (r.names) {
        case format::record::object: {
            const auto& o = m.objects[*k];
            // The page of the reference chooses the coordinate set: 1 takes coords1, any other
            // value coords0. The same object can therefore be told at different places on
            // different pages.
            const auto set = m.pages[r.page].view_coord_set;
            out += ": " + (o.name.empty() ? std::string("(no name)") : o.name) + "\ntype " +
                   std::string(format::type_label(static_cast<std::uint8_t>(o.type))) + ", reaction " +
                   std::string(format::reaction_label(static_cast<std::uint8_t>(o.reaction)));
            if (!o.cargo.empty()) out += ", cargo " + o.cargo;
            out += "\nstands at " + triple(set == 1 ? o.coords1 : o.coords0) + " in coordinate set " +
                   std::to_string(set == 1 ? 1 : 0);
            break;
        }
        case format::record::tag: out += ": \"" + m.tags[*k] + "\""; break;
        case format::record::text: {
            const auto& text = m.texts[*k];
            // The quoted line is the source as written, while the character count and the panel
            // lines come from the text the mission holds.
            const std::string_view source = a.read->text;
            const std::string_view first_line = source.substr(defined, a.line_end(defined) - defined);
            out += ": \"" + std::string(first_line) + "\"\n" + std::to_string(text.chars.size()) + " characters" +
                   panel_lines(m, r, text);
            break;
        }
        case format::record::none: break;
    }
    if (defined != assembler::nowhere) out += "\ndefined at line " + line_number(d, a, defined);
    return out;
}

// Lists every command of the reference's page that has the same time, with its arguments, and not
// just the one under the cursor.
std::string about_time(const analysis& a, const reference& r) {
    const auto& page = a.checked.mission.pages[r.page];
    std::string out = std::to_string(r.value) + " ticks: " + seconds(r.value) + " at " + rate() + " ticks a second\npage " +
                      std::to_string(r.page + 1) + " at this moment:";
    for (const auto& c : page.commands) {
        if (c.time != r.value) continue;
        const auto* entry = format::command_by_op(c.op);
        out += " " + std::string(entry->keyword);
        for (int k = 0; k < entry->arguments; ++k) out += " " + std::to_string(c.arguments[k]);
        out += ";";
    }
    // Takes off the semicolon after the last command listed. The reference's own command is among
    // those sought, so the list is not expected to be empty.
    out.pop_back();
    // The first end command gives the page's length; a page without one gets no such line.
    const auto end = std::find_if(page.commands.begin(), page.commands.end(),
                                  [](const format::command& c) { return c.op == format::end_op; });
    if (end != page.commands.end())
        out += "\nthe page ends at " + std::to_string(end->time) + " ticks (" + seconds(end->time) + ")";
    return out;
}

// What a key takes, and the range of what it names where the mission says.
std::string about_key(const analysis& a, std::string_view key) {
    // An unknown key gives an empty text, which hover turns into a null answer.
    const auto* described = describe_key(key);
    if (!described) return {};
    // A keyword opens a block or asks for something; a key takes a value.
    std::string out = std::string(key) + (key.starts_with(':') ? " " : " takes ") + std::string(described->takes);
    const auto command = std::find_if(format::commands.begin(), format::commands.end(),
                                      [&](const format::command_entry& c) { return c.keyword == key; });
    // The range is told only from a whole analysis, since it is counted from the mission's
    // records.
    if (a.whole && command != format::commands.end() && command->names != format::record::none)
        out += "\nin this mission: " + record_range(a.checked.mission, command->names);
    for (const auto& number : described->numbers)
        if (!number.holds.empty())
            out += "\n" + (number.name.empty() ? std::string("it") : std::string(number.name)) + " holds " + std::string(number.holds);
    return out;
}


// What the screen shows of the map in a view: the map's X and Y at its edges.
std::string view_range(const format::mission& m, const assembler::screen& view) {
    const auto& zoom = view.zoom;
    // Both zooms are divisors in edge below, so zero must not get past here; a negative one would
    // swap the edges.
    if (zoom[0] <= 0 || zoom[1] <= 0) return "zoom " + std::to_string(zoom[0]) + ", " + std::to_string(zoom[1]) + " spreads no map over the screen";
    const auto& map = m.settings[static_cast<std::size_t>(format::triple::map_set)];
    // Turns a distance in pixels from the centre into a map coordinate. At a zoom equal to
    // zoom_unit, -160 pixels is 160 units below the centre; at twice that zoom, 80. The product is
    // taken in long long, and the division drops the fraction.
    const auto edge = [](int pixels, int zoom_of, word center) {
        return std::to_string(center + static_cast<long long>(pixels) * format::zoom_unit / zoom_of);
    };
    // The pixel distances of the screen's edges from the view's centre, shifted by the map
    // setting. With a width of 320 and no shift, left is -160 and right 159, the last pixel and
    // not the one after it.
    const int left = -(format::game_width / 2 + map[0]), right = format::game_width - 1 + left;
    // Map Y grows upwards, so the top edge has the larger value: with a height of 200 and no
    // shift, top is 100 and bottom -99.
    const int top = format::game_height / 2 + map[1], bottom = top - (format::game_height - 1);
    return "the screen shows X " + edge(left, zoom[0], view.center[0]) + " to " + edge(right, zoom[0], view.center[0]) +
           " and Y " + edge(bottom, zoom[1], view.center[1]) + " to " + edge(top, zoom[1], view.center[1]);
}

// The casts make a time above 32767 read as the positive number it stands for when it is held in a
// signed 16-bit word: -1 is told as 65535.
std::string at_moment(const reference& time) {
    return "on page " + std::to_string(time.page + 1) + " at " + std::to_string(static_cast<std::uint16_t>(time.value)) +
           " ticks (" + seconds(static_cast<std::uint16_t>(time.value)) + ")";
}

// A command's number past the record it names: a point of the map, or a zoom.
std::string about_view_number(const analysis& a, const reference& time, std::size_t at) {
    const auto& m = a.checked.mission;
    const auto& page = m.pages[time.page];
    const format::command& c = page.commands[time.command];
    const bool tag = assembler::slot_of(c.op).has_value() && assembler::slot_of(c.op)->tag;
    // Only these commands carry coordinates or zooms; for others the empty text leaves hover with
    // nothing to show.
    if (c.op != center_op && c.op != zoom_op && !tag) return {};
    // The mission holds values but not where each was written, so the command is read again from
    // its place in the source. read_keyword leaves the position after the keyword, where the
    // search for numbers starts.
    assembler::source keyword(*a.read, a.checked.where.pages[time.page].command(time.command), nullptr);
    assembler::read_keyword(keyword);
    const int arguments = format::arguments_of(c.op);
    const auto starts = assembler::number_starts(*a.read, keyword.position, 1 + arguments, a.line_end(at) + 1);
    // i becomes the index of the number the cursor touches. Both ends count, so a cursor just
    // behind the last digit still finds it. If none is touched, i ends equal to starts.size() and
    // the check below gives up.
    std::size_t i = 0;
    while (i < starts.size() && !(at >= starts[i] && at <= starts[i] + a.token_length(starts[i]))) ++i;
    // Index 0 is the time. A centre or zoom has its X and Y at 1 and 2; a tag has its number at 1
    // and the point at 2 and 3.
    const std::size_t first_coordinate = tag ? 2 : 1;  // after the time, and a tag's number
    if (i >= starts.size() || i < first_coordinate) return {};
    const bool y = i > first_coordinate;
    // The view as it stands at the command's own time, which the projection and the edges below
    // are reckoned from.
    const assembler::screen view = assembler::shown_at(page, c.time);
    if (c.op == zoom_op) {
        const int pixels = y ? format::game_height : format::game_width;
        // The arguments leave out the time, so X is argument 0 and Y argument 1, one less than
        // their places among the numbers in the source.
        const word zoom = c.arguments[y ? 1 : 0];
        std::string out = std::string("zoom ") + (y ? "Y " : "X ") + std::to_string(zoom) + ": ";
        // The map units that fit across or down the screen: at a zoom equal to zoom_unit, 320
        // pixels show 320 units, and at twice that, 160. A zoom of zero or less is told apart,
        // which also keeps it from being a divisor.
        out += zoom > 0 ? "the screen's " + std::to_string(pixels) + (y ? " pixels down show " : " pixels across show ") +
                              std::to_string(static_cast<long long>(pixels) * format::zoom_unit / zoom) + " map units"
                        : "no map is spread over the screen";
        return out + "\n" + at_moment(time) + ", " + view_range(m, view);
    }
    // A tag's argument 0 is its number, so its point is in arguments 1 and 2; a centre's is in 0
    // and 1. Both coordinates are told whichever of them the cursor is on.
    const word x = c.arguments[c.op == center_op ? 0 : 1], y_value = c.arguments[c.op == center_op ? 1 : 2];
    std::string out = "the point " + std::to_string(x) + ", " + std::to_string(y_value) + " " + at_moment(time);
    if (c.op == center_op) return out + ": the screen's middle from then on\n" + view_range(m, view);
    // Projects the tag's point through the view of that moment. The pixel is told even when it
    // falls off the screen, which shows how far out the point lies.
    const format::pixel p = format::project(m, view.center, view.zoom, x, y_value);
    const std::string pixel = std::to_string(p.x) + ", " + std::to_string(p.y);
    out += format::on_screen(p) ? ": on the screen, at pixel " + pixel + " of 320 × 200"
                                : ": off the screen at this moment's zoom (it would stand at pixel " + pixel + ")";
    return out + "\n" + view_range(m, view);
}

// What a box or tag command does to its slot at its moment: what it replaces there, if anything.
std::string about_slot(const open_document& d, const analysis& a, const reference& time) {
    const auto& page = a.checked.mission.pages[time.page];
    const format::command& c = page.commands[time.command];
    // Commands that fill no slot get no addition, so hover can call this for any command.
    const auto slot = assembler::slot_of(c.op);
    if (!slot) return {};
    // What the slot held just before this command, counted by the command's index and not by its
    // time, so an earlier command at the same tick is seen. held() gives the member of the screen
    // to look in, and the entry, when set, is the index of the command that filled it.
    const auto earlier = (assembler::shown_before(page, time.command).*slot->held())[slot->index];
    const std::string name = slot->name();
    if (!earlier) return "\n" + name + " is free " + at_moment(time);
    const format::command& before = page.commands[*earlier];
    // Argument 0 is the number of the record shown. The same number again moves a tag, whose point
    // may differ, but leaves a box as it was.
    if (before.arguments[0] == c.arguments[0])
        return "\n" + name + " holds " + assembler::filling(*slot, before) + " already " + at_moment(time) +
               (slot->tag ? ": this moves it" : ": this changes nothing");
    // A different record was there: its command's index leads through the page's source places to
    // the line that put it there.
    return "\n" + name + " " + at_moment(time) + " shows " + assembler::filling(*slot, before) + " from line " +
           line_number(d, a, a.checked.where.pages[time.page].command(*earlier)) + ", which this replaces";
}

// Where a tag or a text is shown: each command that places or shows it.
std::string where_shown(const open_document& d, const analysis& a, const named_record& named) {
    std::string out = record_label(named.kind, named.value) + ": " + record_name(a.checked.mission, named.kind, named.value);
    std::string places;
    for (const reference& r : a.references) {
        // Times are references too, but with the kind none, so comparing the kind drops them along
        // with the other records.
        if (r.names != named.kind || r.value != named.value) continue;
        const auto& page = a.checked.mission.pages[r.page];
        const format::command& c = page.commands[r.command];
        places += "\n  page " + std::to_string(r.page + 1) + ": " + std::string(format::command_by_op(c.op)->keyword) +
                  " at " + std::to_string(static_cast<std::uint16_t>(c.time)) + " ticks (" +
                  seconds(static_cast<std::uint16_t>(c.time)) + "), line " +
                  line_number(d, a, a.checked.where.pages[r.page].command(r.command));
        // Set only for commands that show a text in a panel, so a tag's places are listed without
        // this part.
        if (const auto slot = format::slot_shown_by(c.op))
            places += std::string(", in the ") + (*slot == format::text_slot::header ? "header" : "main") + " panel of a " +
                      (format::kind_of(page) == format::page_kind::map ? "map" : "text") + " page";
    }
    // A record that no reference names is still answered, with a line saying that nothing places
    // or shows it.
    return out + (places.empty() ? "\nno command " + std::string(named.kind == format::record::tag ? "places" : "shows") + " it"
                                 : "\nshown by:" + places);
}

}  // namespace

json hover(open_document& d, const json& params) {
    const std::size_t at = d.source_offset(params.at("position"));
    const analysis& a = d.current();
    std::string text;
    std::size_t from = at, length = 0;
    // Looked up only in a whole analysis, because the functions that take it index the mission's
    // pages and commands with it.
    const reference* command = a.whole ? command_time_on_line(a, at) : nullptr;
    const auto key = a.key_of_line(at);
    // The order of the branches matters. Times and record numbers stand on command lines too, so
    // they are tried first, then the key; about_view_number gets only what is left on such a line.
    // A line that defines a tag or text comes last.
    if (const reference* r = a.whole ? a.reference_at(at) : nullptr) {
        // A reference that names no record is a command's time.
        text = r->names == format::record::none ? about_time(a, *r) : about_record(d, a, *r);
        from = r->at;
        length = r->length;
    } else if (!key.key.empty() && at >= key.at && at <= key.end) {
        text = about_key(a, key.key);
        // What the command does to its slot is added to the key's description, and only where the
        // line has a command and the key is a known one.
        if (command && !text.empty()) text += about_slot(d, a, *command);
        from = key.at;
        length = key.end - key.at;
    } else if (command) {
        text = about_view_number(a, *command, at);
        from = at;
        length = a.token_length(at);
    } else if (const named_record named = a.whole ? record_defined_at(a, at) : named_record{};
               named.kind == format::record::tag || named.kind == format::record::text) {
        text = where_shown(d, a, named);
        // A definition is marked as a whole line, since the cursor may be anywhere in it.
        from = a.line_start(at);
        length = a.line_end(at) - from;
    }
    // Each branch reports that it has nothing to say by an empty text, and null is the protocol's
    // answer for no hover.
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", d.range(from, length)}};
}

}  // namespace lsp

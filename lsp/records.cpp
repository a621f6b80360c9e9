/*
 * Turns the kind and number a command uses into a record of the mission, and gives its label, its
 * name, its valid range and its place in the source. record_index is the gate: the lookups by
 * number go through it, so the differing first numbers are dealt with in one place. In the other
 * direction, record_defined_at and command_time_on_line start from an offset and search the sorted
 * places the analysis recorded.
 */
#include "lsp/records.h"

#include <algorithm>
#include <cstdio>

namespace lsp {
namespace {

struct kind_info {
    std::string_view one, many;
    long first;  // texts count from 1, the others from 0
};

// The enum's value is the index into the table, so the rows must stay in the order of
// format::record: none, text, object, tag.
const kind_info& info(format::record kind) {
    static constexpr kind_info kinds[] = {{"", "", 0}, {"text", "texts", 1}, {"object", "objects", 0}, {"tag", "tags", 0}};
    return kinds[static_cast<int>(kind)];
}

std::size_t count_of(const format::mission& m, format::record kind) {
    switch (kind) {
        case format::record::text: return m.texts.size();
        case format::record::object: return m.objects.size();
        case format::record::tag: return m.tags.size();
        case format::record::none: break;
    }
    return 0;
}

constexpr std::size_t shown_characters = 40;

// A line end a caret kept in a text shows as one, never as a raw newline.
std::string shortened(std::string_view s) {
    std::string out;
    // Up to 40 bytes are shown whole; 41 or more are cut to 37, and the three dots bring them back
    // to 40. The limit is on the input: a line end mark takes more bytes than the newline it
    // replaces.
    for (const char c : s.substr(0, s.size() <= shown_characters ? s.size() : shown_characters - 3))
        out += c == '\n' ? std::string(line_end_mark) : std::string(1, c);
    return s.size() <= shown_characters ? out : out + "...";
}

}  // namespace

std::optional<std::size_t> record_index(const format::mission& m, format::record kind, format::word value) {
    // Text 1 becomes index 0 and object 0 stays 0, while text 0 becomes -1 and is refused. The
    // sign is tested before the cast, which would turn -1 into a huge index.
    const long k = value - info(kind).first;
    if (kind == format::record::none || k < 0 || static_cast<std::size_t>(k) >= count_of(m, kind)) return std::nullopt;
    return static_cast<std::size_t>(k);
}

std::string record_label(format::record kind, format::word value) {
    return std::string(info(kind).one) + " " + std::to_string(value);
}

std::string record_name(const format::mission& m, format::record kind, format::word value) {
    const auto k = record_index(m, kind, value);
    if (!k) return "missing";
    switch (kind) {
        case format::record::object: {
            const auto& o = m.objects[*k];
            // An object without a name is shown by the label of its type.
            return o.name.empty() ? std::string(format::type_label(static_cast<std::uint8_t>(o.type))) : o.name;
        }
        case format::record::tag: return "\"" + shortened(m.tags[*k]) + "\"";
        case format::record::text: return "\"" + shortened(m.texts[*k].chars) + "\"";
        case format::record::none: break;
    }
    return {};
}

std::string record_range(const format::mission& m, format::record kind) {
    const kind_info& i = info(kind);
    const std::size_t n = count_of(m, kind);
    // With no records the last number would come out one below the first, so this case has its own
    // words. Otherwise 9 texts give 1 + 9 - 1, "texts 1 to 9", and 4 objects give "objects 0 to
    // 3".
    if (n == 0) return "no " + std::string(i.many);
    return std::string(i.many) + " " + std::to_string(i.first) + " to " +
           std::to_string(i.first + static_cast<long>(n) - 1);
}

std::size_t definition_of(const analysis& a, format::record kind, format::word value) {
    const auto k = record_index(a.checked.mission, kind, value);
    const auto& where = a.checked.where;
    if (!k) return assembler::nowhere;
    switch (kind) {
        // The list of places is checked apart from the mission's list, since a record without a
        // recorded place must give nowhere and not a read past the end.
        case format::record::object: return *k < where.objects.size() ? where.objects[*k] : assembler::nowhere;
        case format::record::tag: return *k < where.tags.size() ? where.tags[*k] : assembler::nowhere;
        case format::record::text: return *k < where.texts.size() ? where.texts[*k] : assembler::nowhere;
        case format::record::none: break;
    }
    return assembler::nowhere;
}

const reference* command_time_on_line(const analysis& a, std::size_t at) {
    const std::size_t start = a.line_start(at);
    // The binary search relies on the references being sorted by offset.
    auto r = std::lower_bound(a.references.begin(), a.references.end(), start,
                              [](const reference& r, std::size_t s) { return r.at < s; });
    r = std::find_if(r, a.references.end(), [](const reference& r) { return r.names == format::record::none; });
    if (r == a.references.end()) return nullptr;
    const auto& places = a.checked.where.pages[r->page];
    // The time found may belong to a command further down, so its keyword must stand on the line
    // asked about. A time written on a later line than its keyword still counts.
    return a.line_start(places.command(r->command)) == start ? &*r : nullptr;
}

named_record record_defined_at(const analysis& a, std::size_t at) {
    const auto& where = a.checked.where;
    const std::size_t line_last = a.line_end(at);
    // Gives the index of the last place not after the end of the line, or the list's size if there
    // is none. With places 10, 50 and 90 and a line ending at 60, upper_bound stops at 90, index
    // 2, and the answer is 1. Using the line's end lets an offset left of the key on the same line
    // count.
    const auto last_on_or_before = [&](const std::vector<std::size_t>& places) {
        const auto after = std::upper_bound(places.begin(), places.end(), line_last);
        return after == places.begin() ? places.size() : static_cast<std::size_t>(after - places.begin()) - 1;
    };
    if (const std::size_t k = last_on_or_before(where.objects); k < where.objects.size()) {
        // An object without an end marker gives npos, so its block runs to the end of the text.
        const std::size_t end = a.read->text.find(":eobject", where.objects[k]);
        if (at <= end && k < a.checked.mission.objects.size())
            return {format::record::object, static_cast<format::word>(k)};
    }
    // A tag owns just its own line, so an offset on a later line falls through to the texts.
    if (const std::size_t k = last_on_or_before(where.tags); k < where.tags.size() && a.line_end(where.tags[k]) == line_last)
        return {format::record::tag, static_cast<format::word>(k)};
    const std::size_t k = last_on_or_before(where.texts);
    if (k < where.texts.size() && k < where.paragraphs.size() && at <= where.texts[k] + where.paragraphs[k].size)
        return {format::record::text, static_cast<format::word>(k + 1)};
    return {};
}

std::string seconds(long ticks) {
    char out[32];
    // At 18.2 ticks a second, 40 ticks give 2.198 and so "2.2 s".
    std::snprintf(out, sizeof out, "%.1f s", static_cast<double>(ticks) / format::ticks_per_second);
    return out;
}

std::string rate() {
    char out[32];
    // %g leaves out trailing zeros, so 18.2 does not become 18.200000.
    std::snprintf(out, sizeof out, "%g", format::ticks_per_second);
    return out;
}

}  // namespace lsp

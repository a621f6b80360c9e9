// Between the editor and the studio: where the page goes for the editor's cursor, and where in
// the document stands what a click in the page names.
#include <array>
#include <utility>

#include "lsp/features.h"
#include "lsp/records.h"

namespace lsp {

namespace {

// Turns an editor position into a page moment as JSON, and a thing named in the page back into a
// source range. Both directions read the document's current analysis and answer null when it is
// not whole or nothing matches. Pages count from 0 in the moment given out, but from 1 in the
// thing taken in.
constexpr std::array<std::pair<format::record, const char*>, 3> record_names{
    {{format::record::object, "object"}, {format::record::tag, "tag"}, {format::record::text, "text"}}};

// A kind outside the table gives an empty string, not null.
const char* name_of(format::record kind) {
    for (const auto& [k, name] : record_names)
        if (k == kind) return name;
    return "";
}

}  // namespace

json studio_moment(open_document& d, const json& position) {
    const analysis& a = d.current();
    if (!a.whole) return nullptr;
    const std::size_t at = d.source_offset(position);
    const auto time_of = [&](const reference& r) { return a.checked.mission.pages[r.page].commands[r.command].time; };
    // A command time on the cursor's line wins over a record defined there, and its answer carries
    // no "mark".
    if (const reference* r = command_time_on_line(a, at)) return {{"page", r->page}, {"time", time_of(*r)}, {"index", r->command}};
    const named_record named = record_defined_at(a, at);
    if (named.kind == format::record::none) return nullptr;
    // Where it first shows: the earliest command naming it, by page, then by time.
    const reference* first = nullptr;
    // Page and time compare as a pair, so page 0 at time 50 comes before page 1 at time 10; on a
    // full tie the reference listed earlier stays.
    for (const reference& r : a.references)
        if (r.names == named.kind && r.value == named.value &&
            (!first || std::pair(r.page, time_of(r)) < std::pair(first->page, time_of(*first))))
            first = &r;
    if (!first) return nullptr;
    return {{"page", first->page},
            {"time", time_of(*first)},
            {"index", first->command},
            {"mark", {{"kind", name_of(named.kind)}, {"number", named.value}}}};
}

json studio_place(open_document& d, const studio::shown_thing& thing) {
    const analysis& a = d.current();
    if (!a.whole) return nullptr;
    std::size_t at = assembler::nowhere;
    const auto& pages = a.checked.where.pages;
    switch (thing.what) {
        case studio::shown_thing::kind::command:
            // The page is checked to be at least 1 before 1 is subtracted, as 0 would wrap to a
            // huge index once unsigned. Page 2, number 0 reads pages[1].command(0).
            if (thing.page >= 1 && static_cast<std::size_t>(thing.page) <= pages.size() && thing.number >= 0 &&
                static_cast<std::size_t>(thing.number) < pages[static_cast<std::size_t>(thing.page - 1)].commands.size())
                at = pages[static_cast<std::size_t>(thing.page - 1)].command(static_cast<std::size_t>(thing.number));
            break;
        case studio::shown_thing::kind::object:
        case studio::shown_thing::kind::tag:
            // The range is checked before the cast to format::word, so a number outside it finds
            // nothing instead of being converted to another record's.
            if (thing.number >= 0 && thing.number <= 65535)
                at = definition_of(a, thing.what == studio::shown_thing::kind::object ? format::record::object : format::record::tag,
                                   static_cast<format::word>(thing.number));
            break;
    }
    if (at == assembler::nowhere) return nullptr;
    // The answer covers the whole line the place stands on, not just the record or command.
    const std::size_t start = a.line_start(at);
    return d.range(start, a.line_end(at) - start);
}

}  // namespace lsp

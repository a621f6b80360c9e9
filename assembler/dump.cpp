/*
 * Prints a mission as labelled plain text in one pass, from the objects down to the single values,
 * without changing it. Numbers go through n, directly or by way of the triple printer, and strings
 * are written as they are held. Texts are fetched through text_of, so one loop serves both those
 * held in the mission and those left in the source.
 */
#include "assembler/dump.h"

namespace assembler {
namespace {

using format::word;

// Words print as signed decimals; the cast keeps a stream from ever taking them for characters.
int n(word w) { return w; }

std::ostream& operator<<(std::ostream& out, const format::triple_value& t) {
    return out << n(t[0]) << ' ' << n(t[1]) << ' ' << n(t[2]);
}

}  // namespace

void dump(const format::mission& m, std::ostream& out, const texts_in_source* kept) {
    out << "o_data:\n";
    for (const auto& o : m.objects) {
        out << "Name: " << o.name << '\n'
            << "Cargo: " << o.cargo << '\n'
            << "Type#: " << n(o.type) << '\n'
            << "coords0: " << o.coords0 << '\n'
            << "coords1: " << o.coords1 << '\n'
            << "reaction: " << n(o.reaction) << '\n'
            << "# appearing: " << n(o.appearing) << '\n'
            << "formation: " << n(o.formation) << "\n\n";
    }
    out << "tg_data:\n";
    for (const auto& tag : m.tags) out << "Tag: " << tag << '\n';
    out << "\ntx_data:\n";
    // One scratch text serves the whole loop, so each result is printed before the next call gets
    // scratch again.
    format::text scratch;
    for (std::size_t k = 0; k < format::text_count(m); ++k) out << "Text: " << text_of(m, kept, k, scratch).chars << '\n';
    out << "\np_data:\n";
    for (const auto& page : m.pages) {
        out << "\nLength: " << n(format::page_length(page)) << " \n"
            << "Display coords: " << n(page.view_coord_set) << '\n';
        // Only the time and op of a command are shown; two dumps that agree here do not prove the
        // commands equal.
        for (const auto& command : page.commands) out << n(command.time) << ": " << n(command.op) << '\n';
    }
    out << "\ng_data:\n";
    // t indexes both arrays, so triple_names must keep the order of the settings and be no
    // shorter.
    for (std::size_t t = 0; t < m.settings.size(); ++t)
        out << format::triple_names[t] << ": " << m.settings[t] << '\n';
    out << "page_count: " << n(m.counts.pages) << '\n'
        << "clock_period: " << n(m.clock_period) << '\n'
        << "map_style: " << n(m.map_style) << '\n'
        << "object_count: " << n(m.counts.objects) << '\n'
        << "coords_sets: " << n(m.coords_sets) << '\n'
        << "tag_count: " << n(m.counts.tags) << '\n'
        << "text_count: " << n(m.counts.texts) << '\n'
        << "minutes: " << n(m.minutes) << '\n';
}

}  // namespace assembler

/*
 * Turns source text into a playable timeline in one pass: the assembler yields a mission and a
 * source map, the mission becomes bytes, and the bytes are read back as a file. The source map
 * then ties that result to the source again, giving steps their line numbers and collecting the
 * tags' and texts' words. An assembly error ends the pass early and leaves its diagnostics as the
 * result.
 */
#include "playback/source_play.h"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "assembler/assemble.h"
#include "assembler/writer.h"

namespace playback {

namespace {

// Each page's command offsets (into the source as read) turned into lines, on the steps.
void mark_lines(timeline& t, const assembler::source_map& where, std::string_view text) {
    struct place {
        std::size_t offset;
        step* on;
    };
    // Holds pointers into the timeline's step vectors, so those must not grow or shrink until the
    // lines are set.
    std::vector<place> places;
    for (std::size_t k = 0; k < std::min(t.pages.size(), where.pages.size()); ++k) {
        auto& steps = t.pages[k].steps;
        for (std::size_t i = 0; i < std::min(steps.size(), where.pages[k].commands.size()); ++i)
            places.push_back({where.pages[k].command(i), &steps[i]});
    }
    std::stable_sort(places.begin(), places.end(), [](const place& a, const place& b) { return a.offset < b.offset; });
    std::size_t line = 1, counted_to = 0;
    for (const place& p : places) {
        const std::size_t to = std::min(p.offset, text.size());
        line += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted_to),
                                                    text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
        counted_to = to;
        p.on->line = line;
    }
}

source_words words_of(const assembler::source_map& where, std::string_view text) {
    source_words out;
    // On a last line with no newline, find gives npos and substr stops at the end of the text.
    for (const std::size_t at : where.tags) out.tags.emplace_back(text.substr(at, text.find('\n', at) - at));
    for (std::size_t k = 0; k < std::min(where.texts.size(), where.paragraphs.size()); ++k) {
        std::string_view raw = text.substr(where.texts[k], where.paragraphs[k].size);
        while (raw.ends_with('\n')) raw.remove_suffix(1);
        out.texts.emplace_back(raw);
    }
    return out;
}

}  // namespace

bool is_source_name(std::string_view name) {
    return name.size() >= 2 && name[name.size() - 2] == '.' && (name.back() == 'b' || name.back() == 'B');
}

played_source play_source(std::string_view raw, const std::string& name) {
    played_source out;
    // The old messages and the dump are drevolt's standard output: only the diagnostics count here.
    std::ostream messages(nullptr);
    try {
        assembler::checked_mission checked = assembler::read_and_check(raw, messages);
        out.diagnostics = std::move(checked.diagnostics);
        const std::vector<std::uint8_t> bytes = assembler::write_briefing(checked.mission);
        out.file = read_for_playing(bytes);
        out.file->timeline.source = name;
        // The map's offsets index the text as the assembler reads it, so lines and words are taken
        // from that, not from `raw`.
        const assembler::source as_read(raw);
        mark_lines(out.file->timeline, checked.where, as_read.text);
        out.words = words_of(checked.where, as_read.text);
    } catch (const assembler::assembly_error& error) {
        out.diagnostics = error.diagnostics;
    }
    return out;
}

}  // namespace playback

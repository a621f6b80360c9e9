#include "assembler/assemble.h"

#include <future>

#include "assembler/checks.h"
#include "assembler/dump.h"
#include "assembler/sections.h"
#include "assembler/writer.h"

namespace assembler {
namespace {

// Reads the source; `check` runs the checks over what was read, while `meanwhile` has the
// mission. Diagnostics come out located.
template <typename after_reading>
checked_mission read(std::string_view raw, std::ostream& messages, const reading_options& options,
                     after_reading&& check) {
    source in(raw, options.consumed);
    checked_mission result;
    source_map& where = result.where;
    reading r{messages, result.diagnostics, where};
    r.texts_in_source = options.texts_in_source;
    const texts_in_source kept{in.text, where};
    const texts_in_source* const texts = options.texts_in_source ? &kept : nullptr;
    try {
        bool dump_requested = false;
        {
            read_ahead ahead(in, options.ahead, options.texts_in_source);
            r.ahead = &ahead;
            dump_requested = read_sections(in, result.mission, r);
            r.ahead = nullptr;
        }
        if (dump_requested) dump(result.mission, messages, texts);
        const checks::subject subject{result.mission, where, in.text, texts};
        std::vector<diagnostic> found;
        std::future<void> checking;
        const auto& meanwhile = options.meanwhile;
        if (meanwhile && raw.size() >= options.beside_from) {
            try {
                checking = std::async(std::launch::async, [&] { check(subject, found); });
            } catch (...) {
                // No thread to be had: the checks run first.
            }
        }
        if (!checking.valid()) check(subject, found);
        if (meanwhile) meanwhile(result.mission, texts);
        if (checking.valid()) checking.get();
        std::move(found.begin(), found.end(), std::back_inserter(result.diagnostics));
    } catch (assembly_error& error) {
        locate(result.diagnostics, in.text);
        error.diagnostics = std::move(result.diagnostics);
        throw;
    }
    sort_by_place(result.diagnostics);
    locate(result.diagnostics, in.text);
    return result;
}

}  // namespace

format::mission read_source(std::string_view raw, std::ostream& messages, const reading_options& options) {
    return read(raw, messages, options, [](const checks::subject&, std::vector<diagnostic>&) {}).mission;
}

checked_mission read_and_check(std::string_view raw, std::ostream& messages, const reading_options& options) {
    return read(raw, messages, options, checks::run_all);
}

std::vector<std::uint8_t> assemble(std::string_view raw, std::ostream& messages) {
    return write_briefing(read_source(raw, messages));
}

}  // namespace assembler

#include "assembler/assemble.h"

#include <future>
#include <system_error>

#include "assembler/checks.h"
#include "assembler/dump.h"
#include "assembler/sections.h"
#include "assembler/writer.h"

namespace assembler {
namespace {

// Reads the source; `check` runs the checks over what was read, while `meanwhile` has the
// mission. Diagnostics come out located.
template <typename after_reading>
checked_mission read(std::string_view raw, std::ostream& messages, const std::function<void(std::size_t)>& consumed,
                     after_reading&& check, const mission_ready& meanwhile = {}, std::size_t beside_from = 0) {
    source in(raw, consumed);
    checked_mission result;
    source_map where;
    reading r{messages, result.diagnostics, where};
    try {
        const bool dump_requested = read_sections(in, result.mission, r);
        if (dump_requested) dump(result.mission, messages);
        const checks::subject subject{result.mission, where, in.text};
        std::vector<diagnostic> found;
        std::future<void> checking;
        if (meanwhile && raw.size() >= beside_from) {
            try {
                checking = std::async(std::launch::async, [&] { check(subject, found); });
            } catch (const std::system_error&) {
                // No thread to be had: the checks run first.
            }
        }
        if (!checking.valid()) check(subject, found);
        if (meanwhile) meanwhile(result.mission);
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

format::mission read_source(std::string_view raw, std::ostream& messages,
                            const std::function<void(std::size_t)>& consumed) {
    return read(raw, messages, consumed, [](const checks::subject&, std::vector<diagnostic>&) {}).mission;
}

checked_mission read_and_check(std::string_view raw, std::ostream& messages,
                               const std::function<void(std::size_t)>& consumed, const mission_ready& meanwhile,
                               std::size_t beside_from) {
    return read(raw, messages, consumed, checks::run_all, meanwhile, beside_from);
}

std::vector<std::uint8_t> assemble(std::string_view raw, std::ostream& messages) {
    return write_briefing(read_source(raw, messages));
}

}  // namespace assembler

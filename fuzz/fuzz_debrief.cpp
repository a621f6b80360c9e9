// Every input twice: as a source (assembled, turned back into source, assembled again: the
// same bytes, when its counts agree with its lists, or abort) and as a briefing file (its source must assemble, to the same bytes when
// no loss is reported, and to a file that itself comes back exactly when losses are; and the
// same again with the work shared out over threads).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/sections.h"
#include "debrief/debrief.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::optional<bytes> assembled(std::string_view source) {
    std::ostream nowhere(nullptr);
    try {
        return assembler::assemble(source, nowhere);
    } catch (const assembler::assembly_error&) {
        return std::nullopt;
    }
}

// Whether a source gives its sections as authors write them, the setup section before any other
// and every section once, so that the file's counts describe its lists: the files debrief must
// give back exactly. Sources that use the counters otherwise still get the closest source.
bool counts_agree(std::string_view raw) {
    using reader = void (*)(assembler::source&, format::mission&, assembler::reading&);
    static const std::map<std::string, reader, std::less<>> sections{
        {":setup", assembler::read_setup},         {":object_data", assembler::read_objects},
        {":briefing_setup", assembler::read_briefing_setup}, {":page_data", assembler::read_pages},
        {":tag_data", assembler::read_tags},       {":text_data", assembler::read_texts}};
    assembler::source in(raw);
    format::mission m;
    std::ostream nowhere(nullptr);
    std::vector<assembler::diagnostic> diagnostics;
    assembler::source_map where;
    assembler::reading reading{nowhere, diagnostics, where};
    std::set<std::string> seen;
    try {
        while (!in.at_end) {
            const std::string keyword = assembler::read_keyword(in);
            if (assembler::is_blank(keyword) || keyword == ":dump_data") continue;
            if (keyword == ":efile") break;
            const auto section = sections.find(keyword);
            if (section == sections.end() || !seen.insert(keyword).second) return false;
            if (keyword == ":setup" && seen.size() > 1) return false;
            section->second(in, m, reading);
            // A text that runs to the end of the input without a line end may use all 1023
            // characters for itself; a paragraph needs one of them for the line end that closes
            // it, so debrief reports such a text as lost, as it says it does.
            if (keyword == ":text_data" && in.at_end && !in.text.ends_with('\n')) return false;
        }
    } catch (const assembler::assembly_error&) {
        return false;
    }
    return true;
}

// The source of `file` assembles back to it exactly.
void require_exact(const bytes& file) {
    const auto back = debrief::decompile(file);
    if (!back.losses.empty()) std::abort();
    const auto again = assembled(back.source);
    if (!again || *again != file) std::abort();
}

// The work shared out over threads in small parts gives the same source and the same losses.
void require_same_shared_out(std::span<const std::uint8_t> file, const debrief::decompiled& alone) {
    std::string source;
    std::vector<std::string> losses;
    debrief::decompile(
        file, [&](const format::loss& l) { losses.push_back(format::describe(l)); },
        [&](std::string_view piece) { source += piece; }, {}, {2, 64});
    if (source != alone.source || losses.size() != alone.losses.size()) std::abort();
    for (std::size_t k = 0; k < losses.size(); ++k)
        if (losses[k] != format::describe(alone.losses[k])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    if (const auto file = assembled(source)) {
        if (counts_agree(source))
            require_exact(*file);
        else if (const auto closest = assembled(debrief::decompile(*file).source))
            require_exact(*closest);
        else
            std::abort();
    }

    debrief::decompiled back;
    try {
        back = debrief::decompile(input);
    } catch (const format::unreadable_file&) {
        return 0;
    }
    require_same_shared_out(input, back);
    const auto again = assembled(back.source);
    if (!again) std::abort();
    if (back.losses.empty()) {
        if (!std::equal(again->begin(), again->end(), input.begin(), input.end())) std::abort();
    } else {
        require_exact(*again);
    }
    return 0;
}

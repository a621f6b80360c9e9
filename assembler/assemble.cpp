#include "assembler/assemble.h"

#include <algorithm>
#include <array>
#include <string>

#include "assembler/dump.h"
#include "assembler/sections.h"
#include "assembler/writer.h"

namespace assembler {
namespace {

struct section_entry {
    std::string_view keyword;
    void (*read)(source&, format::mission&, std::ostream&);
};

constexpr std::array<section_entry, 6> sections{{
    {":setup", read_setup},
    {":object_data", read_objects},
    {":briefing_setup", read_briefing_setup},
    {":page_data", read_pages},
    {":tag_data", read_tags},
    {":text_data", read_texts},
}};

}  // namespace

format::mission read_source(std::string_view raw, std::ostream& messages) {
    source in(raw);
    format::mission mission;
    bool dump_requested = false;
    while (!in.at_end) {
        const std::string keyword = read_keyword(in);
        if (is_blank(keyword)) continue;
        if (keyword == ":efile") break;  // nothing after it is read
        if (keyword == ":dump_data") {
            dump_requested = true;
            continue;
        }
        const auto* section = std::find_if(sections.begin(), sections.end(),
                                           [&](const auto& s) { return s.keyword == keyword; });
        if (section == sections.end())
            throw assembly_error("General command " + keyword + " not recognized.\n");
        section->read(in, mission, messages);
    }
    if (dump_requested) dump(mission, messages);
    return mission;
}

std::vector<std::uint8_t> assemble(std::string_view raw, std::ostream& messages) {
    return write_briefing(read_source(raw, messages));
}

}  // namespace assembler

// Every warning and error the assembler gives, with its notes as related information.
#include "lsp/features.h"

namespace lsp {
namespace {

// The protocol's severities.
constexpr int error_severity = 1, warning_severity = 2, information_severity = 3;

int severity_of(assembler::severity s) {
    switch (s) {
        case assembler::severity::error: return error_severity;
        case assembler::severity::warning: return warning_severity;
        // Leaves the switch for the return below, which also gives a value on a path no case
        // takes.
        case assembler::severity::note: break;
    }
    return information_severity;
}

}  // namespace

json diagnostics_of(open_document& d) {
    const analysis& a = d.current();
    json list = json::array();
    for (const auto& found : a.checked.diagnostics) {
        const json range = d.range(found.offset, a.token_length(found.offset));
        // Notes join the entry listed before them, so the order of the diagnostics matters. A note
        // with nothing before it becomes an entry of its own, at information severity.
        if (found.level == assembler::severity::note && !list.empty()) {
            list.back()["relatedInformation"].push_back(
                {{"location", {{"uri", d.uri}, {"range", range}}}, {"message", found.message}});
            continue;
        }
        list.push_back({{"range", range}, {"severity", severity_of(found.level)}, {"source", "drevolt"},
                        {"message", found.message}});
    }
    // An empty list is sent as well: it is what clears the marks the editor still shows for this
    // document.
    return {{"uri", d.uri}, {"version", d.version}, {"diagnostics", std::move(list)}};
}

}  // namespace lsp

// Every warning and error the assembler gives, with its notes as related information.
#include <algorithm>
#include <string>
#include <vector>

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

// A line half typed takes its missing numbers from the lines below, and what follows it may
// read otherwise until it has them: its own diagnostics come first, the first of them saying so.
std::vector<const assembler::diagnostic*> in_telling_order(const analysis& a) {
    const auto& all = a.checked.diagnostics;
    std::vector<const assembler::diagnostic*> order;
    for (const auto& found : all) order.push_back(&found);
    const auto borrowing = std::find_if(all.begin(), all.end(), [](const auto& found) { return found.borrows; });
    if (borrowing == all.end()) return order;
    const std::size_t line = a.line_start(borrowing->offset);
    // A note goes with the diagnostic before it.
    std::vector<bool> own(all.size());
    for (std::size_t k = 0; k < all.size(); ++k)
        own[k] = all[k].level == assembler::severity::note ? k > 0 && own[k - 1] : a.line_start(all[k].offset) == line;
    std::stable_partition(order.begin(), order.end(), [&](const assembler::diagnostic* found) {
        return own[static_cast<std::size_t>(found - all.data())];
    });
    return order;
}

}  // namespace

json diagnostics_of(open_document& d) {
    const analysis& a = d.current();
    json list = json::array();
    bool told_borrowing = false;
    for (const assembler::diagnostic* listed : in_telling_order(a)) {
        const auto& found = *listed;
        const json range = d.range(found.offset, a.token_length(found.offset));
        if (found.level == assembler::severity::note && !list.empty()) {
            list.back()["relatedInformation"].push_back(
                {{"location", {{"uri", d.uri}, {"range", range}}}, {"message", found.message}});
            continue;
        }
        std::string message = found.message;
        if (found.borrows && !told_borrowing) {
            message += " (a line short of numbers takes them from the lines below: until it has them, what follows may "
                       "read otherwise)";
            told_borrowing = true;
        }
        list.push_back({{"range", range}, {"severity", severity_of(found.level)}, {"source", "drevolt"},
                        {"message", std::move(message)}});
    }
    return {{"uri", d.uri}, {"version", d.version}, {"diagnostics", std::move(list)}};
}

}  // namespace lsp

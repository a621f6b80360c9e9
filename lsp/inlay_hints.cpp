// After each number that names a record, its name; after each time, its seconds.
#include "lsp/features.h"
#include "lsp/records.h"

namespace lsp {

json inlay_hints(open_document& d, const json& params) {
    const analysis& a = d.current();
    json hints = json::array();
    if (!a.whole) return hints;
    const json& range = params.at("range");
    const std::size_t from = d.source_offset(range.at("start"));
    const std::size_t to = d.source_offset(range.at("end"));
    const auto& m = a.checked.mission;
    for (const reference& r : a.references) {
        if (r.at + r.length < from || r.at > to) continue;
        const std::string label = r.names == format::record::none ? seconds(r.value) : record_name(m, r.names, r.value);
        hints.push_back({{"position", d.range(r.at, r.length)["end"]}, {"label", label}, {"paddingLeft", true}});
    }
    return hints;
}

}  // namespace lsp

// From a reference to the record it names, and from a record to every command naming it.
#include <algorithm>

#include "lsp/features.h"
#include "lsp/records.h"

namespace lsp {
namespace {

// A reference to a record wins; where there is none, or it names no record, as with a command's
// time, the record defined at the offset is taken instead. A search can so begin from a use or
// from the definition.
named_record named_at(const analysis& a, std::size_t at) {
    if (const reference* r = a.reference_at(at); r && r->names != format::record::none) return {r->names, r->value};
    return record_defined_at(a, at);
}

}  // namespace

json definition(open_document& d, const json& params) {
    const std::size_t at = d.source_offset(params.at("position"));
    const analysis& a = d.current();
    // An analysis that is not whole gives no definition, so the editor gets null, as it does where
    // no record is named.
    const reference* r = a.whole ? a.reference_at(at) : nullptr;
    if (!r || r->names == format::record::none) return nullptr;
    const std::size_t defined = definition_of(a, r->names, r->value);
    if (defined == assembler::nowhere) return nullptr;
    const std::size_t start = a.line_start(defined);
    // The answer covers the whole line on which the record begins, not the record's full extent.
    return d.location(start, a.line_end(defined) - start);
}

json references(open_document& d, const json& params) {
    const std::size_t at = d.source_offset(params.at("position"));
    const analysis& a = d.current();
    json found = json::array();
    if (!a.whole) return found;
    const named_record named = named_at(a, at);
    if (named.kind == format::record::none) return found;
    if (params.value("/context/includeDeclaration"_json_pointer, false)) {
        const std::size_t defined = definition_of(a, named.kind, named.value);
        if (defined != assembler::nowhere) {
            const std::size_t start = a.line_start(defined);
            found.push_back(d.location(start, a.line_end(defined) - start));
        }
    }
    // Both kind and value must match, since object 1 and tag 1 share a number. The definition, if
    // asked for, already stands first.
    for (const reference& r : a.references)
        if (r.names == named.kind && r.value == named.value) found.push_back(d.location(r.at, r.length));
    return found;
}

}  // namespace lsp

// The quick fixes the diagnostics know.
#include "lsp/features.h"

namespace lsp {

json code_actions(open_document& d, const json& params) {
    const analysis& a = d.current();
    const json& range = params.at("range");
    const std::size_t from = d.source_offset(range.at("start"));
    const std::size_t to = d.source_offset(range.at("end"));
    // A fix's text is given with LF line ends; a document written with CR LF keeps them.
    const bool crlf = d.text.text().find("\r\n") != std::string::npos;
    json actions = json::array();
    for (const auto& found : a.checked.diagnostics) {
        if (!found.fix) continue;
        const auto& fix = *found.fix;
        const std::size_t end = found.offset + a.token_length(found.offset);
        const bool touches = (found.offset <= to && end >= from) || (fix.offset <= to && fix.offset + fix.length >= from);
        if (!touches) continue;
        std::string text;
        for (const char c : fix.text) {
            if (c == '\n' && crlf) text += '\r';
            text += c;
        }
        json edit = {{"range", d.range(fix.offset, fix.length)}, {"newText", text}};
        actions.push_back({{"title", fix.title},
                           {"kind", "quickfix"},
                           {"diagnostics", json::array({{{"range", d.range(found.offset, end - found.offset)},
                                                         {"message", found.message}}})},
                           {"edit", {{"changes", {{d.uri, json::array({edit})}}}}}});
    }
    return actions;
}

}  // namespace lsp

#include "lsp/open_document.h"

namespace lsp {

const analysis& open_document::current() {
    if (!analysed) analysed = std::make_unique<analysis>(text.text());
    return *analysed;
}

json open_document::range(std::size_t at, std::size_t length) {
    const analysis& a = current();
    const std::size_t from = a.to_document_after(at);
    const std::size_t to = length == 0 ? from : a.to_document(at + length - 1) + 1;
    return {{"start", to_json(text.position_of(from))}, {"end", to_json(text.position_of(to))}};
}

json open_document::location(std::size_t at, std::size_t length) { return {{"uri", uri}, {"range", range(at, length)}}; }

std::size_t open_document::source_offset(const json& p) { return current().from_document(text.offset_of(position_from(p))); }

json to_json(position p) { return {{"line", p.line}, {"character", p.character}}; }

position position_from(const json& p) {
    return {p.at("line").get<std::size_t>(), p.at("character").get<std::size_t>()};
}

}  // namespace lsp

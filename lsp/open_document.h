// A document the editor has open: its text, its version, and the analysis of that text, made
// when something first needs it after a change.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"
#include "lsp/document.h"

namespace lsp {

using json = nlohmann::json;

struct open_document {
    std::string uri;
    document text;
    long version = 0;
    std::unique_ptr<analysis> analysed{};

    const analysis& current();
    void changed() { analysed.reset(); }
    // A range of the source as read, as the protocol gives it for this document.
    json range(std::size_t at, std::size_t length);
    json location(std::size_t at, std::size_t length);
    // The offset in the source as read of a protocol position.
    std::size_t source_offset(const json& position);
};

json to_json(position p);
position position_from(const json& p);  // throws on a malformed position

}  // namespace lsp

// Messages as the server's reader hands them on, for driving the server in memory: the tests'
// and the benchmark's.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/message_reader.h"

namespace lsp_test {

// A request (with an id) or a notification (without).
inline lsp::frame message(const std::string& method, const nlohmann::json& params, int id = -1) {
    nlohmann::json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    if (id >= 0) m["id"] = id;
    return {m.dump(), {}};
}

inline lsp::frame opening(const std::string& uri, const std::string& text) {
    return message("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}});
}

}  // namespace lsp_test

// Arbitrary bytes as what an editor sends the language server: the message reader must hand
// out the same frames whatever pieces the bytes come in, and the server must answer or skip
// each of them. The same bytes as an open document must be answered at every kind of request,
// at any place and at numbers that name none, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

using lsp::json;

std::vector<lsp::frame> read_in_pieces(std::string_view bytes, std::size_t piece) {
    lsp::message_reader reader;
    std::vector<lsp::frame> frames;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        for (auto& f : reader.feed(bytes.substr(at, piece))) frames.push_back(std::move(f));
    return frames;
}

bool same(const std::vector<lsp::frame>& a, const std::vector<lsp::frame>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].body != b[k].body || a[k].broken != b[k].broken) return false;
    return true;
}

lsp::frame message(const std::string& method, const json& params, int id = -1) {
    json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    if (id >= 0) m["id"] = id;
    return {m.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto whole = read_in_pieces(bytes, bytes.size() + 1);
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
    if (!same(whole, read_in_pieces(bytes, piece))) std::abort();

    lsp::server session;
    session.handle({message("initialize", json::object(), 0)});
    session.handle(whole);

    // The bytes as a document (invalid UTF-8 and all, as a client could not even send).
    lsp::server server;
    const std::string uri = "file:///fuzz.b";
    server.handle({message("initialize", json::object(), 1),
                   message("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", std::string(bytes)}}}})});
    std::vector<lsp::frame> asked;
    int id = 2;
    // Places in the document, and numbers no editor should send: floats, negatives, huge ones.
    std::vector<json> places;
    for (const int line : {0, 1, 3, 17})
        for (const int character : {0, 2, 9}) places.push_back({{"line", line}, {"character", character}});
    for (const json& odd : {json(1e30), json(-1), json(1.5), json(std::uint64_t{1} << 63)})
        places.push_back({{"line", odd}, {"character", odd}});
    for (const json& place : places) {
        const json at = {{"textDocument", {{"uri", uri}}}, {"position", place}, {"context", {{"includeDeclaration", true}}}};
        for (const char* method : {"textDocument/hover", "textDocument/definition", "textDocument/references",
                                   "textDocument/completion"})
            asked.push_back(message(method, at, id++));
    }
    const json everything = {{"textDocument", {{"uri", uri}}},
                             {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1 << 20}, {"character", 0}}}}}};
    for (const char* method : {"textDocument/documentSymbol", "textDocument/inlayHint", "textDocument/codeAction"})
        asked.push_back(message(method, everything, id++));
    const auto replies = server.handle(asked);
    std::size_t answers = 0;
    for (const auto& body : replies.bodies)
        if (json::parse(body).contains("id")) ++answers;
    if (answers != asked.size()) std::abort();
    return 0;
}

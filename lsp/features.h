// What the server answers, one function per request, each in the file named for it. Each takes
// the document the request is about and the request's params.
#pragma once

#include "lsp/open_document.h"

namespace lsp {

// The params of textDocument/publishDiagnostics for the document as it stands.
json diagnostics_of(open_document& d);
json hover(open_document& d, const json& params);
json definition(open_document& d, const json& params);
json references(open_document& d, const json& params);
json document_symbols(open_document& d, const json& params);
json inlay_hints(open_document& d, const json& params);
json completion(open_document& d, const json& params);
json code_actions(open_document& d, const json& params);

}  // namespace lsp

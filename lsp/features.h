// What the server answers, one function per request, each in the file named for it. Each takes
// the document the request is about and the request's params.
#pragma once

#include <functional>
#include <stdexcept>

#include "edit/edit.h"
#include "lsp/open_document.h"
#include "studio/source_link.h"

namespace lsp {

using edit_core = std::function<edit::outcome(std::string_view, const edit::any_edit&)>;

// How the code actions are answered: the editor resolves an action's edit apart
// (codeAction/resolve), or takes it in the answer; a document of `large_from` bytes or more is
// never given to the edit core while its actions are listed.
struct action_terms {
    bool resolves_edits = false;
    std::size_t large_from = static_cast<std::size_t>(-1);
    edit_core edits = edit::apply;
};

// A resolve the server answers with the protocol's error: the document changed since the
// action was offered, or the edit core refuses the edit (the reason is its own).
struct outdated_action : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct refused_action : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The params of textDocument/publishDiagnostics for the document as it stands.
json diagnostics_of(open_document& d);
json hover(open_document& d, const json& params);
json definition(open_document& d, const json& params);
json references(open_document& d, const json& params);
json document_symbols(open_document& d, const json& params);
json inlay_hints(open_document& d, const json& params);
json completion(open_document& d, const json& params);
json code_actions(open_document& d, const json& params, const action_terms& terms = {});
// The action given back, with its edit; `data` names the document, its version and the edit.
json resolve_code_action(open_document& d, const json& action, const action_terms& terms = {});

// Where the studio goes for the editor's cursor at `position`: {"page" (from 0), "time",
// "index" (of the command), "mark": {"kind", "number"} for the object, tag or text the cursor
// stands on, at the command where it first shows}; null where the pages show nothing of it.
json studio_moment(open_document& d, const json& position);
// The range of the line where what the page names stands; null where the document has none.
json studio_place(open_document& d, const studio::shown_thing& thing);

}  // namespace lsp

// A document the editor has open: its text, its version, and the analysis of that text, made
// once a batch of changes is in: on a thread of its own for a large document, so that the
// requests on the other documents go on being answered meanwhile.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"
#include "lsp/document.h"

namespace lsp {

using json = nlohmann::json;

using analysis_ptr = std::shared_ptr<const analysis>;
using analyser = std::function<analysis_ptr(std::shared_ptr<const std::string>)>;
analysis_ptr analyse(std::shared_ptr<const std::string> text);

struct open_document {
    std::string uri;
    document text;
    long version = 0;
    std::shared_future<analysis_ptr> analysed{};  // of the text as it stands
    bool published = false;                        // its diagnostics were sent

    // Waits for the analysis under way, or makes it now when none is.
    const analysis& current();
    void changed() {
        analysed = {};
        published = false;
    }
    // Starts the analysis of the text as it stands: here, or for `background_from` bytes or
    // more on a thread of its own, which calls `done` once it is ready.
    void start(const analyser& how, std::size_t background_from, const std::function<void()>& done);
    void use(analysis_ptr made);  // an analysis made elsewhere
    bool ready() const;
    // A range of the source as read, as the protocol gives it for this document.
    json range(std::size_t at, std::size_t length);
    json location(std::size_t at, std::size_t length);
    // The offset in the source as read of a protocol position.
    std::size_t source_offset(const json& position);
};

json to_json(position p);
position position_from(const json& p);  // throws on a malformed position

}  // namespace lsp

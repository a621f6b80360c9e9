// A document the editor has open: its text, its version, and the analysis of that text, made
// once a batch of changes is in: on a thread of its own for a large document, so that the
// requests on the other documents go on being answered meanwhile. A document has one analysis
// at a time: a change supersedes the one under way, which stops at its next check before the
// next begins, and a few at most run at once across the documents.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <semaphore>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"
#include "lsp/document.h"

namespace lsp {

using json = nlohmann::json;

using analysis_ptr = std::shared_ptr<const analysis>;
// Makes the analysis of a text; may end by throwing once `stop` is asked for.
using analyser = std::function<analysis_ptr(std::shared_ptr<const std::string>, std::stop_token stop)>;
analysis_ptr analyse(std::shared_ptr<const std::string> text, std::stop_token stop);

// The analyses on threads that may run at once, across the documents: each one takes a turn
// for as long as it runs. Shared with the threads, which may outlive the server.
using analysis_turns = std::shared_ptr<std::counting_semaphore<>>;

struct open_document {
    std::string uri;
    document text;
    long version = 0;
    std::shared_future<analysis_ptr> analysed{};  // of the text as it stands
    bool published = false;                        // its diagnostics were sent
    std::stop_source superseding{std::nostopstate};  // of the analysis last started on a thread
    std::shared_future<void> ended{};                 // that thread's end

    // Waits for the analysis under way, or makes it now when none is.
    const analysis& current();
    void changed() {
        analysed = {};
        published = false;
    }
    // Starts the analysis of the text as it stands, superseding the one under way: here, once
    // that has stopped, or for `background_from` bytes or more on a thread of its own, which
    // waits for that to stop and for one of `turns`, and calls `done` once it is ready.
    void start(const analyser& how, std::size_t background_from, const std::function<void()>& done,
               const analysis_turns& turns);
    void use(analysis_ptr made);  // an analysis made elsewhere
    bool ready() const;
    // A range of the source as read, as the protocol gives it for this document.
    json range(std::size_t at, std::size_t length);
    json location(std::size_t at, std::size_t length);
    // The offset in the source as read of a protocol position.
    std::size_t source_offset(const json& position);
};

json to_json(position p);
// The protocol's text edits that make `text` read `now`: the fewest, as document::edits_to.
json edits_between(const document& text, std::string_view now);
position position_from(const json& p);  // throws on a malformed position

}  // namespace lsp

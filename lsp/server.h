// The language server: messages in, answers and notifications out, over the open documents.
// Nothing here touches a file, a stream or the process; main.cpp carries the bytes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lsp/features.h"
#include "lsp/message_reader.h"
#include "lsp/open_document.h"
#include "lsp/studio_link.h"

namespace lsp {

// A request about one open document, answered by one of the features, and what initialize
// tells the editor of it: `offers` (JSON) merged into the server capability `provider`.
struct document_request {
    std::string_view method;
    json (*answer)(open_document&, const json&, const action_terms&);
    std::string_view provider;
    std::string_view offers = "true";
    bool named_in_data = false;  // in params.data: a resolve, given back what an answer held
};

struct replies {
    std::vector<std::string> bodies;  // to the editor, in order
    std::vector<std::string> notes;   // for the server's standard error: messages skipped
};

struct server_options {
    analyser analyse = lsp::analyse;
    std::size_t background_from = 1 << 18;  // bytes of a document analysed on a thread of its own
    std::ptrdiff_t analyses_at_once = 2;     // on those threads, across the documents
    // Called from that thread once its analysis is ready: handle() then publishes it.
    std::function<void()> wake{};
    lsp::edit_core edits = edit::apply;
};

class server {
public:
    explicit server(server_options options = {})
        : options_(std::move(options)),
          terms_{false, options_.background_from, options_.edits},
          turns_(std::make_shared<std::counting_semaphore<>>(options_.analyses_at_once)) {}
    // Frames that arrived together (none: an analysis became ready): a $/cancelRequest among
    // them cancels the requests it names that are not answered yet (those of the batch and those
    // waiting), which are answered as cancelled instead of being worked out. A request on a
    // document under analysis waits for it, the others are answered at once; a change to the
    // document answers its waiting requests as modified. Answers the waiting requests and
    // publishes the diagnostics of every analysis ready.
    replies handle(const std::vector<frame>& batch);
    // Waits for every analysis under way, answers and publishes.
    replies finish();
    // After `exit`: the process's status, 0 when a shutdown came first.
    std::optional<int> exit_status() const { return exit_status_; }
    // The input ended without `exit`.
    int status_at_end() const { return shut_down_ ? 0 : 1; }

private:
    server_options options_;
    action_terms terms_;  // how the editor takes code actions, as its initialize says
    analysis_turns turns_;
    bool initialized_ = false;
    bool shut_down_ = false;
    std::optional<int> exit_status_;
    std::map<std::string, open_document> documents_;
    std::set<std::string> to_clear_;  // closed since the last batch
    // Requests on a document whose analysis is under way, in the order they came.
    struct waiting_request {
        json id;
        const document_request* request;
        json params;
        std::string uri;
    };
    std::vector<waiting_request> waiting_;
    bool shows_documents_ = false;  // the editor takes window/showDocument
    std::unique_ptr<studio_link> studio_;  // once the editor opened it
    std::optional<json> cursor_;            // the latest briefing/cursor not yet shown
    std::string touched_;                   // the document opened or changed last

    json execute(const json& params);
    void follow_in_studio(const open_document& d);
    void studio_work(replies& out);

    void message(const json& m, const std::set<std::string>& cancelled, replies& out);
    json request(const std::string& method, const json& params);
    void notification(const std::string& method, const json& params, replies& out);
    void modified(const std::string& uri, replies& out);
    open_document& document_of(const json& params);
    void publish(bool wait, replies& out);  // wait: for every analysis under way
};

}  // namespace lsp

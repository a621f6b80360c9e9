// The language server: messages in, answers and notifications out, over the open documents.
// Nothing here touches a file, a stream or the process; main.cpp carries the bytes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lsp/message_reader.h"
#include "lsp/open_document.h"

namespace lsp {

struct replies {
    std::vector<std::string> bodies;  // to the editor, in order
    std::vector<std::string> notes;   // for the server's standard error: messages skipped
};

struct server_options {
    analyser analyse = lsp::analyse;
    std::size_t background_from = 1 << 18;  // bytes of a document analysed on a thread of its own
    // Called from that thread once its analysis is ready: handle() then publishes it.
    std::function<void()> wake{};
};

class server {
public:
    explicit server(server_options options = {}) : options_(std::move(options)) {}
    // Frames that arrived together (none: an analysis became ready): a $/cancelRequest among
    // them cancels the requests before it that it names, which are answered as cancelled
    // instead of being worked out. Publishes the diagnostics of every analysis ready.
    replies handle(const std::vector<frame>& batch);
    // Waits for every analysis under way and publishes it.
    replies finish();
    // After `exit`: the process's status, 0 when a shutdown came first.
    std::optional<int> exit_status() const { return exit_status_; }
    // The input ended without `exit`.
    int status_at_end() const { return shut_down_ ? 0 : 1; }

private:
    server_options options_;
    bool initialized_ = false;
    bool shut_down_ = false;
    std::optional<int> exit_status_;
    std::map<std::string, open_document> documents_;
    std::set<std::string> to_clear_;  // closed since the last batch

    void message(const json& m, const std::set<std::string>& cancelled, replies& out);
    json request(const std::string& method, const json& params);
    void notification(const std::string& method, const json& params);
    open_document& document_of(const json& params);
    void publish(bool waiting, replies& out);
};

}  // namespace lsp

/*
 * Takes batches of JSON-RPC messages, keeps the open documents and the requests waiting on them,
 * and gives back the replies to send. handle() first collects the cancellations, then passes each
 * message to request() or notification(), starts the analyses still needed and calls publish(),
 * which answers waiting requests and sends diagnostics. A request whose document is not yet
 * analysed leaves request() as a thrown `deferred` and is kept in waiting_ until a later publish,
 * a cancellation or a change answers it. Once the studio is open, its traffic with the editor is
 * added at the end of the batch.
 */
#include "lsp/client_numbers.h"
#include "lsp/server.h"

#include <algorithm>
#include <array>

#include "lsp/features.h"
#include "project_info.h"

namespace lsp {
namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int parse_error = -32700, invalid_request = -32600, method_not_found = -32601, invalid_params = -32602,
              internal_error = -32603, server_not_initialized = -32002, request_cancelled = -32800,
              content_modified = -32801, request_failed = -32803;

// A feature that needs nothing but the document and the params.
template <json (*feature)(open_document&, const json&)>
json plain(open_document& d, const json& params, const action_terms&) {
    return feature(d, params);
}

// One table serves both to dispatch requests and to build the capabilities, so a row added here is
// also announced. The last row is marked true because a resolve names its document in params.data.
constexpr auto document_requests = std::to_array<document_request>({
    {"textDocument/hover", plain<hover>, "hoverProvider"},
    {"textDocument/definition", plain<definition>, "definitionProvider"},
    {"textDocument/references", plain<references>, "referencesProvider"},
    {"textDocument/documentSymbol", plain<document_symbols>, "documentSymbolProvider"},
    {"textDocument/inlayHint", plain<inlay_hints>, "inlayHintProvider"},
    {"textDocument/completion", plain<completion>, "completionProvider", R"({"triggerCharacters": ["=", " "]})"},
    {"textDocument/codeAction", code_actions, "codeActionProvider", R"({"codeActionKinds": ["quickfix", "refactor.rewrite"]})"},
    {"codeAction/resolve", resolve_code_action, "codeActionProvider", R"({"resolveProvider": true})", true},
});

// Whether the editor resolves a code action's edit apart, as its capabilities say.
bool resolves_edits(const json& params) {
    const json* at = &params;
    for (const char* key : {"capabilities", "textDocument", "codeAction", "resolveSupport", "properties"}) {
        // A missing step, or one that is not an object, means the editor did not offer it: the
        // answer is false, not an error.
        if (!at->is_object() || !at->contains(key)) return false;
        at = &(*at)[key];
    }
    return at->is_array() && std::find(at->begin(), at->end(), "edit") != at->end();
}

// The commands of workspace/executeCommand.
constexpr std::string_view open_studio = "briefing.openStudio";

// Whether the editor's capabilities hold true at `path`.
bool capable(const json& params, std::initializer_list<const char*> path) {
    const json* at = &params;
    for (const char* key : path) {
        if (!at->is_object() || !at->contains(key)) return false;
        at = &(*at)[key];
    }
    return at->is_boolean() && at->get<bool>();
}

json capabilities() {
    json offered = {{"positionEncoding", "utf-16"},
                    {"textDocumentSync", {{"openClose", true}, {"change", 2}}},  // incremental
                    {"executeCommandProvider", {{"commands", {open_studio}}}}};
    // Rows that share a provider are merged: the two for codeActionProvider become one object
    // holding codeActionKinds and resolveProvider. A plain "true" just becomes the value.
    for (const auto& r : document_requests) offered[r.provider].merge_patch(json::parse(r.offers));
    return offered;
}

// Bytes that are not valid UTF-8 are written as the replacement character; the default handler
// would throw and the reply would be lost.
std::string body(const json& m) { return m.dump(-1, ' ', false, json::error_handler_t::replace); }

json error_reply(const json& id, int code, std::string message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", std::move(message)}}}};
}

// Neither this nor `deferred` derives from std::exception. answered() has a clause for this one,
// while `deferred` passes through all its clauses and reaches message().
struct unknown_method {};
// A request on a document whose analysis is under way: it waits for it.
struct deferred {
    // Points into the constant table document_requests, so it stays valid for as long as the
    // request waits.
    const document_request* request;
    std::string uri;
};

json cancelled_reply(const json& id) { return error_reply(id, request_cancelled, "cancelled"); }
json modified_reply(const json& id) { return error_reply(id, content_modified, "the document changed before the answer"); }

// The answer `work` gives, or the error it ends in.
template <typename how>
json answered(const json& id, const std::string& method, how&& work) {
    try {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"result", work()}};
    } catch (const unknown_method&) {
        return error_reply(id, method_not_found, "unknown method " + method);
    } catch (const bad_params& e) {
        return error_reply(id, invalid_params, e.what());
    } catch (const outdated_action& e) {
        return error_reply(id, content_modified, e.what());
    } catch (const refused_action& e) {
        return error_reply(id, request_failed, e.what());
    } catch (const json::exception& e) {
        return error_reply(id, invalid_params, e.what());
    } catch (const std::exception& e) {
        return error_reply(id, internal_error, e.what());
    }
}

}  // namespace

replies server::handle(const std::vector<frame>& batch) {
    replies out;
    std::vector<json> parsed;
    // Filled before any message is worked on, so a cancellation also reaches a request that stands
    // earlier in the same batch. Ids are compared as dumped JSON, which keeps the number 7 apart
    // from the string "7".
    std::set<std::string> cancelled;
    for (const frame& f : batch) {
        if (!f.broken.empty()) {
            out.notes.push_back("skipped a message: " + f.broken);
            continue;
        }
        json m = json::parse(f.body, nullptr, false);
        if (m.is_discarded()) {
            // The id cannot be known when the message does not parse, so it is null.
            out.bodies.push_back(body(error_reply(nullptr, parse_error, "the message is not JSON")));
            continue;
        }
        if (m.is_object() && m.value("method", "") == "$/cancelRequest" && m.contains("params") &&
            m["params"].is_object() && m["params"].contains("id"))
            cancelled.insert(m["params"]["id"].dump());
        parsed.push_back(std::move(m));
    }
    std::erase_if(waiting_, [&](const waiting_request& w) {
        if (!cancelled.count(w.id.dump())) return false;
        out.bodies.push_back(body(cancelled_reply(w.id)));
        return true;
    });
    for (const json& m : parsed) {
        // Messages after an exit in the same batch are dropped.
        if (exit_status_) break;
        message(m, cancelled, out);
    }
    // The changes of the batch are in: each document changed is analysed once.
    for (auto& [uri, d] : documents_)
        if (!d.analysed.valid()) d.start(options_.analyse, options_.background_from, options_.wake, turns_);
    publish(false, out);
    if (studio_) studio_work(out);
    return out;
}

replies server::finish() {
    replies out;
    publish(true, out);
    return out;
}

void server::publish(bool wait, replies& out) {
    // Requests are answered in the order they came and leave the list as they are answered. With
    // `wait` set, the readiness test is skipped.
    std::erase_if(waiting_, [&](const waiting_request& w) {
        open_document& d = documents_.at(w.uri);  // a change or a close answers its requests first
        if (!wait && !d.ready()) return false;
        // The answer runs inside answered(), so an analysis that ended by throwing becomes an
        // error reply to this request and does not stop the others.
        out.bodies.push_back(body(answered(w.id, std::string(w.request->method), [&] { return w.request->answer(d, w.params, terms_); })));
        return true;
    });
    for (auto& [uri, d] : documents_) {
        if (d.published || !d.analysed.valid() || (!wait && !d.ready())) continue;
        // Set before the attempt, so diagnostics that fail leave one note and are not tried again
        // until the text changes.
        d.published = true;
        try {
            out.bodies.push_back(
                body({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", diagnostics_of(d)}}));
        } catch (const std::exception& e) {
            out.notes.push_back("no diagnostics for " + uri + ": " + e.what());
        }
    }
    // An empty list is what makes the editor drop the diagnostics of a closed document.
    for (const std::string& uri : to_clear_)
        out.bodies.push_back(body({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
                                   {"params", {{"uri", uri}, {"diagnostics", json::array()}}}}));
    to_clear_.clear();
}

void server::message(const json& m, const std::set<std::string>& cancelled, replies& out) {
    // An id that is neither an integer nor a string does not make a request; the message is then
    // handled as a notification if it has a method.
    const bool is_request = m.is_object() && m.contains("id") && (m["id"].is_number_integer() || m["id"].is_string());
    const json id = is_request ? m["id"] : json(nullptr);
    // A message without a method may be the editor's answer to something the studio asked. It is
    // offered there first, since the next check would reject it as invalid.
    if (studio_ && m.is_object() && !m.contains("method") && studio_->answered(m)) return;
    if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
        out.bodies.push_back(body(error_reply(id, invalid_request, "a message without a method")));
        return;
    }
    const std::string method = m["method"];
    const json params = m.value("params", json::object());
    if (!is_request) {
        // Looked at before the initialized test, so exit works at any time. The status is 0 after
        // a shutdown and 1 without one.
        if (method == "exit") {
            exit_status_ = shut_down_ ? 0 : 1;
            return;
        }
        if (!initialized_) return;
        try {
            notification(method, params, out);
        } catch (const std::exception& e) {
            // A notification gets no reply, so its failure can go only to the notes.
            out.notes.push_back("skipped " + method + ": " + e.what());
        }
        return;
    }
    json reply;
    // A cancelled request is answered as such before the server's state is looked at. After that,
    // initialize alone is let through before initialization, and nothing is after shutdown.
    if (cancelled.count(id.dump())) {
        reply = cancelled_reply(id);
    } else if (!initialized_ && method != "initialize") {
        reply = error_reply(id, server_not_initialized, "the server is not initialized yet");
    } else if (shut_down_) {
        reply = error_reply(id, invalid_request, "the server is shut down");
    } else {
        try {
            reply = answered(id, method, [&] { return request(method, params); });
        } catch (const deferred& d) {
            // No reply goes out now. The parameters are kept with the request, and publish() works
            // out the answer, which may happen at the end of this very batch.
            waiting_.push_back({id, d.request, params, d.uri});
            return;
        }
    }
    out.bodies.push_back(body(reply));
}

json server::request(const std::string& method, const json& params) {
    if (method == "initialize") {
        initialized_ = true;
        // What the editor can do is read once, here, and kept for the code actions and the studio.
        terms_.resolves_edits = resolves_edits(params);
        shows_documents_ = capable(params, {"capabilities", "window", "showDocument", "support"});
        return {{"capabilities", capabilities()},
                {"serverInfo", {{"name", "drevolt-lsp"}, {"version", std::string(project::version)}}}};
    }
    if (method == "shutdown") {
        shut_down_ = true;
        return nullptr;
    }
    if (method == "workspace/executeCommand") return execute(params);
    for (const auto& r : document_requests) {
        if (r.method != method) continue;
        open_document& d = document_of(r.named_in_data ? params.at("data") : params);
        // An earlier change in the batch may have dropped the analysis. With the default of 1 <<
        // 18, a document under 262144 bytes is analysed right here and answered at once; a larger
        // one goes to a thread and the request is usually deferred.
        if (!d.analysed.valid()) d.start(options_.analyse, options_.background_from, options_.wake, turns_);
        if (!d.ready()) throw deferred{&r, d.uri};
        return r.answer(d, params, terms_);
    }
    // Reached when no row has the method; answered() turns it into "unknown method".
    throw unknown_method{};
}

// briefing.openStudio, given a document's URI: the studio, started once, shows that document.
json server::execute(const json& params) {
    // A missing command, or one that is not a string, throws a json exception and is answered as
    // invalid parameters.
    const std::string command = params.at("command");
    if (command != open_studio) throw bad_params("unknown command " + command);
    // An editor that gives no argument (Helix's command picker) means the document it last
    // opened or changed.
    const json& arguments = params.value("arguments", json::array());
    if (!arguments.is_array() || (!arguments.empty() && !arguments[0].is_string()))
        throw bad_params(command + " takes the document's URI");
    // If no document was ever touched, or the last one was closed, the lookup fails and the next
    // line says so.
    const auto d = documents_.find(arguments.empty() ? touched_ : arguments[0].get<std::string>());
    if (d == documents_.end()) throw bad_params("the document is not open");
    // An empty wake is replaced by a function that does nothing, so the studio is handed one that
    // can be called.
    if (!studio_) studio_ = std::make_unique<studio_link>(options_.wake ? options_.wake : [] {}, d->first);
    follow_in_studio(d->second);
    if (shows_documents_) studio_->ask_editor("window/showDocument", {{"uri", studio_->address()}, {"external", true}});
    // The address is returned in any case, so an editor that cannot show documents itself still
    // has it.
    return {{"url", studio_->address()}};
}

void server::follow_in_studio(const open_document& d) { studio_->show(d.uri, d.text.text(), d.version); }

// The cursor shown once its document's analysis is ready; what the page named shown in the
// editor, as a selection of its line; then every request for the editor.
void server::studio_work(replies& out) {
    if (cursor_) {
        const auto d = documents_.find(cursor_->at("textDocument").at("uri").get<std::string>());
        // A cursor whose document was closed, or is no longer the one in the studio, is forgotten.
        // One whose analysis is still running is kept for a later batch.
        if (d == documents_.end() || !studio_->shows(d->first)) {
            cursor_.reset();
        } else if (d->second.ready()) {
            try {
                if (const json moment = studio_moment(d->second, cursor_->at("position")); !moment.is_null())
                    studio_->point(moment.dump());
            } catch (const std::exception& e) {
                out.notes.push_back(std::string("skipped briefing/cursor: ") + e.what());
            }
            // Cleared after a failure too, so a bad cursor is noted once and not in each batch.
            cursor_.reset();
        }
    }
    for (const studio::shown_thing& thing : studio_->revealed()) {
        const auto d = documents_.find(studio_->shown_uri());
        // The document shown in the studio may have been closed in the editor, and then there is
        // no line to select.
        if (d == documents_.end()) continue;
        const json line = studio_place(d->second, thing);
        if (!line.is_null()) studio_->ask_editor("window/showDocument", {{"uri", d->first}, {"selection", line}, {"takeFocus", true}});
    }
    // Comes last, so that what was asked for above leaves with this batch.
    for (auto& asked : studio_->outgoing()) out.bodies.push_back(std::move(asked));
}

// Throws when the document is not open, which a request turns into an invalid parameters reply and
// a notification into a note. The reference holds until the document is erased, as map entries do
// not move.
open_document& server::document_of(const json& params) {
    const auto d = documents_.find(params.at("textDocument").at("uri").get<std::string>());
    if (d == documents_.end()) throw bad_params("the document is not open");
    return d->second;
}

// The requests waiting for the analysis of a document that changed or closed.
void server::modified(const std::string& uri, replies& out) {
    std::erase_if(waiting_, [&](const waiting_request& w) {
        if (w.uri != uri) return false;
        out.bodies.push_back(body(modified_reply(w.id)));
        return true;
    });
}

void server::notification(const std::string& method, const json& params, replies& out) {
    if (method == "textDocument/didOpen") {
        const json& item = params.at("textDocument");
        const std::string uri = item.at("uri");
        modified(uri, out);
        const long version = item.contains("version") ? whole_number(item["version"], "version") : 0;
        // Replaces the whole entry, analysis and published mark included, if the URI was already
        // open, so the new text is analysed afresh.
        documents_.insert_or_assign(uri, open_document{uri, document(item.at("text")), version});
        // Without this, a document closed and reopened in one batch would have its new diagnostics
        // wiped, since publish() sends the clearing lists after the diagnostics.
        to_clear_.erase(uri);
        touched_ = uri;
        if (studio_ && studio_->shows(uri)) follow_in_studio(documents_.at(uri));
    } else if (method == "textDocument/didChange") {
        open_document& d = document_of(params);
        modified(d.uri, out);
        // The changes are applied one after the other, so each range is read against the text the
        // previous one left, and their order matters.
        for (const json& change : params.at("contentChanges")) {
            if (change.contains("range")) {
                const json& r = change["range"];
                d.text.replace({position_from(r.at("start")), position_from(r.at("end"))}, change.at("text").get<std::string>());
            } else {
                d.text.replace_all(change.at("text"));
            }
        }
        if (const json& named = params.at("textDocument"); named.contains("version"))
            d.version = whole_number(named["version"], "version");
        // Drops the old analysis, which is how handle() and request() know that a new one must be
        // started.
        d.changed();
        touched_ = d.uri;
        if (studio_ && studio_->shows(d.uri)) follow_in_studio(d);
    } else if (method == "briefing/cursor") {
        // Kept until the document's analysis is ready, the latest in place of any before.
        if (studio_ && studio_->shows(document_of(params).uri)) {
            position_from(params.at("position"));  // a malformed position is skipped here
            cursor_ = params;
        }
    } else if (method == "textDocument/didClose") {
        const std::string uri = params.at("textDocument").at("uri");
        modified(uri, out);
        // A close for a document that was not open clears nothing.
        if (documents_.erase(uri) > 0) to_clear_.insert(uri);  // the editor clears its diagnostics when told
    }
    // Any other notification ($/setTrace, didSave, workspace changes) asks nothing of us.
}

}  // namespace lsp

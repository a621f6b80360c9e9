#include "lsp/studio_link.h"

#include <chrono>
#include <stdexcept>

#include "format/read_mission.h"
#include "lsp/open_document.h"
#include "playback/watch.h"
#include "studio/connections.h"
#include "studio/server.h"

namespace lsp {

namespace {

using json = nlohmann::json;

constexpr std::string_view id_prefix = "briefing-studio-";  // of our requests' ids
constexpr auto editor_wait = std::chrono::seconds(10);  // for the editor's answer to an edit
constexpr auto shown_wait = std::chrono::seconds(5);    // for the edit to be played once the editor took it

// The document's name as the page and its diagnostics show it: the last part of its URI.
std::string title_of(const std::string& uri) {
    std::string name = uri.substr(uri.find_last_of('/') + 1), out;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (name[k] == '%' && k + 2 < name.size()) {
            out += static_cast<char>(std::stoi(name.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            out += name[k];
        }
    }
    return out;
}

studio::studio_options options_for(std::string title) {
    studio::studio_options o;
    o.title = std::move(title);
    o.edits = true;
    o.editor = true;
    return o;
}

}  // namespace

studio_link::studio_link(std::function<void()> wake, const std::string& uri)
    : wake_(std::move(wake)), session_(options_for(title_of(uri)), studio::fresh_token()) {
    session_.link = this;
    connections_ = studio::connections_of(session_);
    std::error_code error;
    address_ = studio::listen_for(session_, *connections_, 0, error);
    if (error) throw std::runtime_error("the studio cannot listen on 127.0.0.1: " + error.message());
    serving_ = std::thread([this] {
        try {
            connections_->run();
        } catch (const std::exception&) {
            // The studio is gone; the editor's work goes on without it.
        }
    });
    playing_ = std::thread([this] { play(); });
    answering_ = std::thread([this] { answer_edits(); });
}

studio_link::~studio_link() {
    {
        const std::lock_guard hold(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    session_.shown.stop();
    connections_->stop();
    serving_.join();
    playing_.join();
    answering_.join();
}

void studio_link::show(const std::string& uri, const std::string& text, long version) {
    {
        const std::lock_guard hold(mutex_);
        latest_ = {uri, text, version};
        to_play_ = true;
    }
    changed_.notify_all();
}

bool studio_link::shows(const std::string& uri) const {
    const std::lock_guard hold(mutex_);
    return latest_.uri == uri;
}

std::string studio_link::shown_uri() const {
    const std::lock_guard hold(mutex_);
    return latest_.uri;
}

// Only the latest text is played: those superseded meanwhile never are.
void studio_link::play() {
    for (;;) {
        held now;
        {
            std::unique_lock hold(mutex_);
            changed_.wait(hold, [&] { return stopping_ || to_play_; });
            if (stopping_) return;
            now = latest_;
            to_play_ = false;
        }
        const std::string title = title_of(now.uri);
        playback::reading r;
        try {
            r = playback::reading_of_source(now.text, title);
        } catch (const format::unreadable_file& e) {
            r.problem = title + ": " + e.what();
            r.told = r.problem + "\n";
        }
        studio::take(session_, std::move(r), std::to_string(now.version));
        {
            const std::lock_guard hold(mutex_);
            shown_ = std::move(now.text);
        }
        changed_.notify_all();
    }
}

std::string studio_link::request(const std::string& method, json params, bool awaited) {
    const std::string id = std::string(id_prefix) + std::to_string(++next_id_);
    outbox_.push_back(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump(
        -1, ' ', false, json::error_handler_t::replace));
    if (awaited) awaited_[id] = std::nullopt;
    return id;
}

void studio_link::ask_editor(const std::string& method, json params) {
    {
        const std::lock_guard hold(mutex_);
        request(method, std::move(params), false);
    }
    wake_();
}

bool studio_link::reveal(const studio::shown_thing& thing) {
    {
        const std::lock_guard hold(mutex_);
        revealed_.push_back(thing);
    }
    wake_();
    return true;
}

std::vector<studio::shown_thing> studio_link::revealed() {
    const std::lock_guard hold(mutex_);
    return std::exchange(revealed_, {});
}

std::vector<std::string> studio_link::outgoing() {
    const std::lock_guard hold(mutex_);
    return std::exchange(outbox_, {});
}

bool studio_link::answered(const json& response) {
    if (!response.contains("id") || !response["id"].is_string() || !response["id"].get<std::string>().starts_with(id_prefix))
        return false;
    {
        // An answer that comes too late, or to a request whose answer is dropped, goes too.
        const std::lock_guard hold(mutex_);
        const auto waiting = awaited_.find(response["id"].get<std::string>());
        if (waiting == awaited_.end()) return true;
        waiting->second = response;
    }
    changed_.notify_all();
    return true;
}

// The edit goes to the editor as the fewest changes of the text it holds, at the version the
// page was shown; typing meanwhile, or an editor that refuses it, leaves the buffer as it is.
void studio_link::replace(const std::string& bytes, const std::string& expected, std::string_view,
                          std::function<void(studio::replaced)> done) {
    bool sent = false;
    {
        const std::lock_guard hold(mutex_);
        if (latest_.text == expected) {
            json edits = edits_between(document(expected), bytes);
            const std::string id = request(
                "workspace/applyEdit",
                {{"label", "briefing studio"},
                 {"edit", {{"documentChanges", json::array({{{"textDocument", {{"uri", latest_.uri}, {"version", latest_.version}}},
                                                              {"edits", std::move(edits)}}})}}}},
                true);
            sent_ = sent_edit{id, bytes, std::move(done)};
            sent = true;
        }
    }
    if (!sent) return done({412, "the document changed in the editor since the page was shown; nothing was changed"});
    changed_.notify_all();
    wake_();
}

// One edit at a time, its outcome told outside the lock.
void studio_link::answer_edits() {
    std::unique_lock hold(mutex_);
    for (;;) {
        changed_.wait(hold, [&] { return stopping_ || sent_; });
        if (stopping_) return;
        const studio::replaced outcome = outcome_of(*sent_, hold);
        const auto done = std::move(sent_->done);
        sent_.reset();
        hold.unlock();
        done(outcome);
        hold.lock();
    }
}

studio::replaced studio_link::outcome_of(const sent_edit& e, std::unique_lock<std::mutex>& hold) {
    const std::string& id = e.id;
    const std::string& bytes = e.bytes;
    const bool came = changed_.wait_for(hold, editor_wait, [&] { return stopping_ || awaited_.at(id).has_value(); });
    const std::optional<json> got = std::move(awaited_.at(id));
    awaited_.erase(id);
    if (!came || !got) return {500, "the editor did not answer the edit; reload the page to see where the source stands"};
    const json* result = got->contains("result") ? &(*got)["result"] : nullptr;
    if (!result || !result->is_object() || !result->value("applied", false)) {
        std::string why = "the editor refused the edit";
        if (result && result->is_object() && result->contains("failureReason") && (*result)["failureReason"].is_string())
            why += ": " + (*result)["failureReason"].get<std::string>();
        return {412, why + "; nothing was changed"};
    }
    // The editor tells the change as any other, which is then played; the answer waits for it
    // so that it carries the ETag of the edit.
    changed_.wait_for(hold, shown_wait, [&] { return stopping_ || shown_ == bytes; });
    return {};
}

}  // namespace lsp

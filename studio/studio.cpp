#include "studio/studio.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "edit/edit.h"
#include "edit/edit_forms.h"
#include "files/whole_files.h"
#include "format/source_rules.h"
#include "format/text_panels.h"
#include "playback/html.h"
#include "playback/json.h"

namespace studio {

using playback::reading;

namespace {

constexpr std::size_t body_limit = std::size_t{1} << 20;  // request bodies past it get 413
constexpr int connection_threads = 48;  // connections served at once; more wait their turn
constexpr int event_streams = 8;        // pages following the saves at once; more get 503
constexpr time_t idle_seconds = 5;      // a connection quiet this long is closed
constexpr double save_wait = 0.5;       // how often the watcher looks up from waiting
constexpr auto keep_alive_comment = std::chrono::seconds(15);
constexpr const char* cookie_name = "briefplay_token";
constexpr std::size_t history_limit = std::size_t{256} << 20;  // bytes of undo kept; the oldest go first

// What the studio serves of a briefing that played.
struct served {
    std::string timeline_json;  // exactly what --json prints
    std::string etag;
    std::string page;           // the studio page
    std::string data;           // what the page plays
    std::string source;         // the source's bytes it was played from, where edits start
    std::string words;          // its tags' and texts' words in source form, as JSON
    // The panels of the header and the main text on a map page and on a text page.
    std::array<format::panel, 4> panels{};
};

// The words as the page gets them: one that is not UTF-8 goes as null, which the page refuses to
// edit, since the characters it would show in place of those bytes would be written back.
nlohmann::json shown_words(const std::vector<std::string>& words) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& w : words) {
        try {
            (void)nlohmann::json(w).dump();
            out.push_back(w);
        } catch (const nlohmann::json::type_error&) {
            out.push_back(nullptr);
        }
    }
    return out;
}

constexpr std::array<format::page_kind, 2> page_kinds{format::page_kind::map, format::page_kind::text};
constexpr std::array<format::text_slot, 2> text_slots{format::text_slot::header, format::text_slot::main};

// What the studio shows: the latest briefing that played, and what the latest save said.
struct shown {
    long version = 0;  // counts the saves seen
    served briefing;
    std::vector<std::string> diagnostics;  // of the latest save, each from its FILE:LINE
};

std::string etag_of(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

// An edit as the page names it, {"edit": "shift", "page": 1, "from": 100, "by": 20}: the fields
// are briefedit's arguments by name.
std::variant<edit::any_edit, std::string> edit_named(const std::string& body) {
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("edit") || !j["edit"].is_string())
        return "the body is not a JSON object naming an edit, as {\"edit\": \"shift\", \"page\": 1, ...}";
    std::vector<std::string> words{j["edit"].get<std::string>()};
    const auto form = std::find_if(edit::forms.begin(), edit::forms.end(), [&](const auto& f) { return f.name == words[0]; });
    if (form != edit::forms.end()) {
        for (const std::string_view field : form->fields) {
            if (field.empty()) break;
            const auto value = j.find(field);
            if (value == j.end() || !value->is_number_integer())
                return edit::usage_of(*form) + ": \"" + std::string(field) + "\" must be a whole number";
            words.push_back(std::to_string(value->get<long>()));
        }
        if (!form->words.empty()) {
            const auto value = j.find(form->words);
            if (value == j.end() || !value->is_string())
                return edit::usage_of(*form) + ": \"" + std::string(form->words) + "\" must be a string";
            words.push_back(value->get<std::string>());
        }
    }
    const std::vector<std::string_view> views(words.begin(), words.end());
    return edit::edit_of(views);
}

// A refusal in one line; a source that does not read is told at its first error.
std::string told(const edit::refusal& why, const std::string& title) {
    if (why.reading == edit::refusal::failed::source)
        for (const auto& d : why.diagnostics)
            if (d.level == assembler::severity::error)
                return title + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
    return why.reason;
}

// One diagnostic a line, each told whole (its source line and caret too).
std::vector<std::string> told_apart(const std::string& told) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < told.size()) {
        // A new diagnostic begins at a line that does not start with a space.
        std::size_t end = told.find('\n', at);
        while (end != std::string::npos && end + 1 < told.size() && told[end + 1] == ' ') end = told.find('\n', end + 1);
        end = end == std::string::npos ? told.size() : end + 1;
        out.push_back(told.substr(at, end - at));
        at = end;
    }
    return out;
}

class session {
public:
    session(const studio_options& options, std::string path, std::function<reading()> read, std::string token)
        : options_(options), path_(std::move(path)), read_(std::move(read)), token_(std::move(token)) {}

    void take(reading r) {
        // Made before the lock is taken, so that requests are answered meanwhile.
        std::vector<std::string> diagnostics = told_apart(r.told);
        std::optional<served> made;
        if (r.file && !r.file->timeline.pages.empty()) {
            const playback::played_file& f = *r.file;
            try {
                served s;
                s.data = playback::page_data(f.mission, f.timeline, options_.ticks_per_second);
                s.page = playback::briefing_page(s.data, options_.title, playback::page_use::studio);
                s.timeline_json = playback::timeline_json(f.mission, f.timeline, options_.ticks_per_second);
                s.etag = etag_of(s.timeline_json);
                s.source = std::move(r.source);
                s.words = nlohmann::json{{"tags", shown_words(r.words.tags)}, {"texts", shown_words(r.words.texts)}}.dump();
                for (std::size_t k = 0; k < s.panels.size(); ++k)
                    s.panels[k] = format::panel_of(f.mission, page_kinds[k / 2], text_slots[k % 2]);
                made = std::move(s);
            } catch (const std::bad_alloc&) {
                diagnostics.push_back(options_.title + ": out of memory\n");
            }
        } else if (r.file) {
            diagnostics.push_back(options_.title + ": the briefing has no pages\n");
        }
        std::lock_guard lock(mutex_);
        shown_.diagnostics = std::move(diagnostics);
        if (made) shown_.briefing = std::move(*made);
        ++shown_.version;
        changed_.notify_all();
    }

    // Reads every save until stopped.
    void follow() {
        playback::file_watch watch(path_);
        while (!stopping_) {
            if (!watch.wait(save_wait)) continue;
            reading r;
            try {
                r = read_();
            } catch (const std::bad_alloc&) {
                r.told = options_.title + ": out of memory\n";
            }
            take(std::move(r));
        }
    }

    // Read at once after a write of our own, so that the answer carries the new ETag; the
    // watcher sees the save too.
    reading read_now() {
        try {
            return read_();
        } catch (const std::bad_alloc&) {
            reading r;
            r.told = options_.title + ": out of memory\n";
            return r;
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }
    bool stopping() const { return stopping_; }

    // Every route the studio answers, in one place.
    void route(httplib::Server& server) {
        enum class method { get, post };
        using handler = void (session::*)(const httplib::Request&, httplib::Response&);
        struct route_entry {
            method verb;
            const char* path;
            handler answer;
        };
        static constexpr std::array<route_entry, 8> routes{{
            {method::get, "/", &session::get_page},
            {method::get, "/timeline.json", &session::get_timeline},
            {method::get, "/page.json", &session::get_data},
            {method::get, "/events", &session::get_events},
            {method::post, "/edit", &session::post_edit},
            {method::post, "/undo", &session::post_undo},
            {method::post, "/redo", &session::post_redo},
            {method::post, "/layout", &session::post_layout},
        }};
        for (const route_entry& r : routes) {
            const auto answer = [this, r](const httplib::Request& req, httplib::Response& res) { (this->*r.answer)(req, res); };
            switch (r.verb) {
                case method::get: server.Get(r.path, answer); break;
                case method::post: server.Post(r.path, answer); break;
            }
        }
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return admitted(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
        });
    }

    void listening_on(int port) { host_ = "127.0.0.1:" + std::to_string(port); }
    const std::string& token() const { return token_; }

private:
    static void refuse(httplib::Response& res, int status, const char* why) {
        res.status = status;
        res.set_content(std::string(why) + "\n", "text/plain; charset=utf-8");
    }

    bool has_token(const httplib::Request& req) const {
        const auto same = [&](std::string_view given) {
            // Every character looked at, whatever the first difference.
            unsigned difference = given.size() != token_.size();
            for (std::size_t k = 0; k < std::min(given.size(), token_.size()); ++k) difference |= given[k] ^ token_[k];
            return difference == 0;
        };
        if (req.has_param("token") && same(req.get_param_value("token"))) return true;
        const std::string cookies = req.get_header_value("Cookie");
        const std::string key = std::string(cookie_name) + "=";
        for (std::size_t at = 0; at < cookies.size();) {
            while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
            const std::size_t end = std::min(cookies.find(';', at), cookies.size());
            const std::string_view one = std::string_view(cookies).substr(at, end - at);
            if (one.starts_with(key) && same(one.substr(key.size()))) return true;
            at = end;
        }
        return false;
    }

    // A page of another site that names this address (DNS rebinding) sends its own Host; a
    // request without the token is not this user's.
    bool admitted(const httplib::Request& req, httplib::Response& res) const {
        if (req.get_header_value("Host") != host_) {
            refuse(res, 403, "this server answers only at its own address");
            return false;
        }
        if (!has_token(req)) {
            refuse(res, 403, "the address lacks the token that briefplay printed");
            return false;
        }
        if (req.has_header("Content-Length") &&
            std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > body_limit) {
            refuse(res, 413, "request bodies are limited to 1 MB");
            return false;
        }
        // A page of another site may post here with the token it guessed or saw; the browser
        // names that page's origin, and every browser names it on a POST.
        const bool posted = req.method == "POST";
        if ((posted || req.has_header("Origin")) && req.get_header_value("Origin") != "http://" + host_) {
            refuse(res, 403, "this server answers only its own page (the Origin is not http://127.0.0.1:PORT)");
            return false;
        }
        return true;
    }

    void get_page(const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("token"))
            res.set_header("Set-Cookie", std::string(cookie_name) + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
        std::lock_guard lock(mutex_);
        res.set_header("Cache-Control", "no-store");
        res.set_content(shown_.briefing.page, "text/html; charset=utf-8");
    }

    void get_timeline(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_header("ETag", shown_.briefing.etag);
        res.set_header("Cache-Control", "no-cache");
        if (req.get_header_value("If-None-Match") == shown_.briefing.etag) {
            res.status = 304;
            return;
        }
        res.set_content(shown_.briefing.timeline_json, "application/json");
    }

    std::string data_locked() const {
        nlohmann::ordered_json diagnostics = shown_.diagnostics;
        // A source line may hold bytes that are not UTF-8: they are replaced, never refused.
        const std::string told = diagnostics.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return "{\"version\": " + std::to_string(shown_.version) + ", \"etag\": " + nlohmann::json(shown_.briefing.etag).dump() +
               ", \"edits\": " + (options_.edits ? "true" : "false") + ", \"commands\": " + command_table() +
               ", \"words\": " + (shown_.briefing.words.empty() ? "null" : shown_.briefing.words) +
               ", \"diagnostics\": " + told +
               ", \"briefing\": " + shown_.briefing.data + "}";
    }

    void get_data(const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_header("Cache-Control", "no-store");
        res.set_content(data_locked(), "application/json");
    }

    // One event a save, the first at once: the version the page is to show.
    void get_events(const httplib::Request&, httplib::Response& res) {
        if (++streams_ > event_streams) {
            --streams_;
            refuse(res, 503, "too many pages follow this briefing");
            return;
        }
        res.set_header("Cache-Control", "no-store");
        auto sent = std::make_shared<long>(-1);
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, sent](std::size_t, httplib::DataSink& sink) {
                std::unique_lock lock(mutex_);
                changed_.wait_for(lock, keep_alive_comment, [&] { return stopping_ || shown_.version != *sent; });
                if (stopping_) return false;
                std::string event = ": still here\n\n";
                if (shown_.version != *sent) {
                    *sent = shown_.version;
                    event = "data: " + std::to_string(shown_.version) + "\n\n";
                }
                lock.unlock();
                return sink.write(event.data(), event.size());
            },
            [this](bool) { --streams_; });
    }

    // What the page offers to insert: the command table's keywords with their argument counts.
    static std::string command_table() {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& c : format::commands)
            if (!c.keyword.empty()) out.push_back({std::string(c.keyword), c.arguments});
        return out.dump();
    }

    // The bytes the page's edit starts from: those of the save it shows, when it shows the
    // latest (its If-Match is the ETag of the /timeline.json served now).
    std::optional<std::string> shown_source(const httplib::Request& req, httplib::Response& res) {
        if (!options_.edits) {
            refuse(res, 400, "a briefing file is played; only a source (.b) is edited");
            return std::nullopt;
        }
        if (!req.has_header("If-Match")) {
            refuse(res, 428, "an edit needs If-Match: the ETag of the /timeline.json the page shows");
            return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        if (req.get_header_value("If-Match") != shown_.briefing.etag) {
            refuse(res, 412, "the briefing changed since the page was shown; nothing was written");
            return std::nullopt;
        }
        return shown_.briefing.source;
    }

    // Writes `bytes` over the file while it still holds `expected`: a save made meanwhile is
    // never overwritten. Answers with the ETag of what was written.
    bool write_back(httplib::Response& res, const std::string& bytes, const std::string& expected) {
        const auto written = files::write_replacing_file_holding(path_, bytes, expected);
        if (!written) {
            refuse(res, 412, "the file was saved since the page was shown; nothing was written");
            return false;
        }
        if (written->status != files::write_status::done) {
            const std::string why = std::string("cannot write the source: ") + std::strerror(written->error);
            refuse(res, 500, why.c_str());
            return false;
        }
        take(read_now());
        std::lock_guard lock(mutex_);
        res.set_header("ETag", shown_.briefing.etag);
        res.set_content(nlohmann::json{{"etag", shown_.briefing.etag}}.dump(), "application/json");
        return true;
    }

    void post_edit(const httplib::Request& req, httplib::Response& res) {
        auto change = edit_named(req.body);
        if (const auto* why = std::get_if<std::string>(&change)) return refuse(res, 400, why->c_str());
        std::lock_guard writing(writing_);
        const auto before = shown_source(req, res);
        if (!before) return;
        auto result = edit::apply(*before, std::get<edit::any_edit>(change));
        if (const auto* why = std::get_if<edit::refusal>(&result)) return refuse(res, 400, told(*why, options_.title).c_str());
        std::string after = std::move(std::get<edit::edited>(result).source);
        if (!write_back(res, after, *before)) return;
        history_.resize(made_);
        history_.push_back({*before, std::move(after)});
        ++made_;
        const auto held = [&] {
            std::size_t bytes = 0;
            for (const auto& [was, is] : history_) bytes += was.size() + is.size();
            return bytes;
        };
        while (history_.size() > 1 && held() > history_limit) {
            history_.erase(history_.begin());
            --made_;
        }
    }

    // Undo writes back the bytes before the latest edit made here, redo the bytes after the one
    // undone last; each only while the file holds what that step left.
    void step_through(const httplib::Request& req, httplib::Response& res, bool back) {
        std::lock_guard writing(writing_);
        if (!shown_source(req, res)) return;
        if (back ? made_ == 0 : made_ == history_.size())
            return refuse(res, 400, back ? "nothing to undo: no edit was made in this studio" : "nothing to redo");
        const auto& [before, after] = history_[back ? made_ - 1 : made_];
        if (!(back ? write_back(res, before, after) : write_back(res, after, before))) return;
        back ? --made_ : ++made_;
    }
    void post_undo(const httplib::Request& req, httplib::Response& res) { step_through(req, res, true); }
    void post_redo(const httplib::Request& req, httplib::Response& res) { step_through(req, res, false); }

    // Where a tag's or a text's words, in source form, break into lines: {"text", "kind" ("map"
    // or "text"), "slot" ("header" or "main"; none for a tag)} gives {"columns", "lines",
    // "broken": [[characters, highlight as 0s and 1s]]}: the panel's size and its lines.
    void post_layout(const httplib::Request& req, httplib::Response& res) {
        const auto j = nlohmann::json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("text") || !j["text"].is_string())
            return refuse(res, 400, "the body is not a JSON object with a \"text\"");
        bool highlighted = false;
        const format::text chars = format::caret_pass(j["text"].get<std::string>(), highlighted);
        std::optional<format::panel> at;
        if (j.contains("slot")) {
            const std::size_t kind = j.value("kind", "") == "map" ? 0 : 1, slot = j.value("slot", "") == "header" ? 0 : 1;
            std::lock_guard lock(mutex_);
            at = shown_.briefing.panels[kind * 2 + slot];
        }
        nlohmann::json broken = nlohmann::json::array();
        const auto lines = at ? format::lines_in(*at, chars.chars) : std::vector<format::panel_line>{{0, chars.chars.size()}};
        for (const auto& line : lines) {
            std::string lit = chars.highlight.substr(line.begin, line.length);
            for (char& c : lit) c = c ? '1' : '0';
            broken.push_back({chars.chars.substr(line.begin, line.length), lit});
        }
        res.set_content(nlohmann::json{{"columns", at ? at->columns : 0}, {"lines", at ? at->lines : 0}, {"broken", broken}}
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        "application/json");
    }

    studio_options options_;
    std::string path_;
    std::function<reading()> read_;
    std::string token_, host_;
    std::mutex mutex_;
    std::mutex writing_;  // one edit, undo or redo at a time
    // The edits made here, each as the bytes before and after; the first `made_` stand.
    std::vector<std::pair<std::string, std::string>> history_;
    std::size_t made_ = 0;
    std::condition_variable changed_;
    shown shown_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> streams_{0};
};

}  // namespace

std::string fresh_token() {
    std::array<unsigned char, 16> bytes{};
    for (std::size_t got = 0; got < bytes.size();) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) throw std::runtime_error(std::string("no random token: ") + std::strerror(errno));
    }
    std::string token;
    for (const unsigned char b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        token += digits;
    }
    return token;
}

int serve_studio(const studio_options& options, const std::string& watched, std::function<reading()> read,
                 reading first) {
    // SIGINT and SIGTERM are taken by one thread that closes the server; every other thread
    // started here inherits them blocked.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    session s(options, watched, std::move(read), fresh_token());
    s.take(std::move(first));
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(connection_threads); };
    server.set_read_timeout(idle_seconds, 0);
    server.set_write_timeout(idle_seconds, 0);
    server.set_keep_alive_timeout(idle_seconds);
    server.set_payload_max_length(body_limit);
    server.set_tcp_nodelay(true);  // an event is a few bytes: sent at once, not held for more
    s.route(server);
    const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1") : server.bind_to_port("127.0.0.1", options.port) ? options.port : -1;
    if (port <= 0) {
        std::cerr << "briefplay: cannot listen on 127.0.0.1" << (options.port ? ":" + std::to_string(options.port) : "") << ": "
                  << std::strerror(errno) << '\n';
        return 1;
    }
    s.listening_on(port);
    std::cout << "http://127.0.0.1:" << port << "/?token=" << s.token() << std::endl;

    std::thread signals([&] {
        int signal = 0;
        sigwait(&ending, &signal);
        s.stop();
        server.stop();
    });
    std::thread follower([&] { s.follow(); });
    server.listen_after_bind();
    // Closed by a signal, or the listening failed: either way the other threads end.
    if (!s.stopping()) pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    follower.join();
    return 0;
}

}  // namespace studio

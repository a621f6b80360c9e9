#include "playback/studio.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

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

#include <nlohmann/json.hpp>

#include "playback/html.h"
#include "playback/json.h"

namespace playback {

namespace {

constexpr std::size_t body_limit = std::size_t{1} << 20;  // request bodies past it get 413
constexpr int connection_threads = 48;  // connections served at once; more wait their turn
constexpr int event_streams = 8;        // pages following the saves at once; more get 503
constexpr time_t idle_seconds = 5;      // a connection quiet this long is closed
constexpr double save_wait = 0.5;       // how often the watcher looks up from waiting
constexpr auto keep_alive_comment = std::chrono::seconds(15);
constexpr const char* cookie_name = "briefplay_token";

// What the studio serves of a briefing that played.
struct served {
    std::string timeline_json;  // exactly what --json prints
    std::string etag;
    std::string page;           // the studio page
    std::string data;           // what the page plays
};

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

class studio {
public:
    studio(const studio_options& options, std::function<reading()> read, std::string token)
        : options_(options), read_(std::move(read)), token_(std::move(token)) {}

    void take(reading r) {
        // Made before the lock is taken, so that requests are answered meanwhile.
        std::vector<std::string> diagnostics = told_apart(r.told);
        std::optional<served> made;
        if (r.file && !r.file->timeline.pages.empty()) {
            const played_file& f = *r.file;
            try {
                served s;
                s.data = page_data(f.mission, f.timeline, options_.ticks_per_second);
                s.page = briefing_page(s.data, options_.title, page_use::studio);
                s.timeline_json = timeline_json(f.mission, f.timeline, options_.ticks_per_second);
                s.etag = etag_of(s.timeline_json);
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
    void follow(const std::string& path) {
        file_watch watch(path);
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
        using handler = void (studio::*)(const httplib::Request&, httplib::Response&);
        struct route_entry {
            method verb;
            const char* path;
            handler answer;
        };
        static constexpr std::array<route_entry, 4> routes{{
            {method::get, "/", &studio::get_page},
            {method::get, "/timeline.json", &studio::get_timeline},
            {method::get, "/page.json", &studio::get_data},
            {method::get, "/events", &studio::get_events},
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
        return "{\"version\": " + std::to_string(shown_.version) + ", \"diagnostics\": " + told +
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

    studio_options options_;
    std::function<reading()> read_;
    std::string token_, host_;
    std::mutex mutex_;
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

    studio s(options, std::move(read), fresh_token());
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
    std::thread follower([&] { s.follow(watched); });
    server.listen_after_bind();
    // Closed by a signal, or the listening failed: either way the other threads end.
    if (!s.stopping()) pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    follower.join();
    return 0;
}

}  // namespace playback

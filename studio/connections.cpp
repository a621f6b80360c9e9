#include "studio/connections.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <exception>
#include <list>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace studio {

namespace {

using clock = std::chrono::steady_clock;

constexpr std::size_t connection_limit = 512;  // open at once; past it, the one waiting longest for its head goes
constexpr int event_stream_limit = 8;          // pages following the saves at once; more get 503
constexpr auto head_time = std::chrono::seconds(5);    // for a request line and headers, from the connection's start or its last answer
constexpr auto body_time = std::chrono::seconds(5);    // for the body, once the head is in
constexpr auto write_time = std::chrono::seconds(5);   // a reader that takes no byte of its answer this long is gone
constexpr auto to_come_time = std::chrono::seconds(30);  // for an answer that waits on another party, which has bounds of its own
constexpr auto linger_time = std::chrono::seconds(2);  // a refused body is read and dropped this long, so that the refusal is read
constexpr auto keep_alive_comment = std::chrono::seconds(15);
constexpr auto accept_pause = std::chrono::milliseconds(100);  // when the process has no descriptor left
constexpr std::size_t read_size = std::size_t{64} << 10;
constexpr std::size_t stream_backlog = std::size_t{64} << 10;  // unsent events past it: the page reads no more

struct status_text {
    int status;
    const char* text;
};
constexpr std::array<status_text, 16> status_texts{{
    {100, "Continue"}, {200, "OK"}, {304, "Not Modified"}, {400, "Bad Request"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {409, "Conflict"}, {412, "Precondition Failed"}, {413, "Content Too Large"},
    {428, "Precondition Required"}, {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"},
    {501, "Not Implemented"}, {503, "Service Unavailable"}, {505, "HTTP Version Not Supported"},
}};

const char* text_of(int status) {
    const auto found = std::find_if(status_texts.begin(), status_texts.end(), [&](const auto& s) { return s.status == status; });
    return found == status_texts.end() ? "Unknown" : found->text;
}

// Every answer: never framed by another page, nothing guessed of its type, no address sent on.
constexpr std::array<std::pair<const char*, const char*>, 3> always{{
    {"X-Frame-Options", "DENY"}, {"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}}};

std::string head_of(const http_answer& a, bool closing) {
    std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + text_of(a.status) + "\r\n";
    for (const auto& [name, value] : always) out += std::string(name) + ": " + value + "\r\n";
    const bool own_policy = std::any_of(a.headers.begin(), a.headers.end(),
                                        [](const auto& h) { return h.first == "Content-Security-Policy"; });
    if (!own_policy) out += "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n";
    for (const auto& [name, value] : a.headers) out += name + ": " + value + "\r\n";
    if (a.status != 304) out += "Content-Type: " + a.content_type + "\r\n";
    if (!a.event_stream && a.status != 304) out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
    if (closing || a.event_stream) out += "Connection: close\r\n";
    return out + "\r\n";
}

struct connection {
    enum class stage { head, body, waiting, answering, streaming, lingering, closed };
    os::socket_handle socket = os::no_socket;
    stage at = stage::head;
    clock::time_point deadline;
    std::string in;
    std::size_t head_searched = 0;  // of `in`, found to hold no end of a head
    std::deque<std::string> out;  // to be written in turn, an answer's body apart from its head
    std::size_t sent = 0;          // of out.front()
    http_request request;
    body_reading body;
    bool answered_any = false;
    bool close_after = false, linger_after = false;
    bool stream = false;
    bool read_again = false;
    long seen = -1;  // of a stream: the events it was sent
    std::shared_ptr<answer_to_come> to_come;  // while waiting
};

void close_now(connection& c) {
    if (c.at == connection::stage::closed) return;
    os::close_socket(c.socket);
    c.at = connection::stage::closed;
}

}  // namespace

void answer_to_come::complete(std::function<http_answer()> make) {
    std::function<void()> wake;
    {
        const std::lock_guard hold(mutex_);
        make_ = std::move(make);
        wake = wake_;
    }
    if (wake) wake();
}

void answer_to_come::on_complete(std::function<void()> wake) {
    const std::lock_guard hold(mutex_);
    wake_ = std::move(wake);
}

std::function<http_answer()> answer_to_come::taken() {
    const std::lock_guard hold(mutex_);
    return std::exchange(make_, {});
}

http_answer refusal(int status, std::string why) {
    http_answer a;
    a.status = status;
    a.body = std::move(why) + "\n";
    return a;
}

connections::connections(http_service service) : service_(std::move(service)) {}

connections::~connections() {
    if (listener_ != os::no_socket) os::close_socket(listener_);
}

int connections::listen(int port, std::error_code& error) {
    const os::listening l = os::listen_on_loopback(port, error);
    listener_ = l.handle;
    return l.port;
}

void connections::wake() { waker_.wake(); }

void connections::stop() {
    stopping_ = true;
    waker_.wake();
}

void connections::run() {
    std::list<connection> open;
    // Answers to come whose connection went: made all the same, so that what they finish
    // (an edit's record for undo) is done, then dropped.
    std::vector<std::shared_ptr<answer_to_come>> unsent;
    int streams = 0;
    clock::time_point accept_again{};

    const auto flush = [&](connection& c) {
        while (!c.out.empty()) {
            const os::moved m = os::send_some(c.socket, std::string_view(c.out.front()).substr(c.sent));
            if (m.would_block) return;
            if (m.over) return close_now(c);
            c.sent += m.bytes;
            if (c.sent == c.out.front().size()) {
                c.out.pop_front();
                c.sent = 0;
            }
            if (c.at == connection::stage::answering) c.deadline = clock::now() + write_time;
        }
        if (c.at != connection::stage::answering) return;
        if (c.linger_after) {
            // The client may still be sending the body that was refused: what it sends is
            // dropped a while, so that it reads the refusal rather than a reset.
            os::stop_writing(c.socket);
            c.at = connection::stage::lingering;
            c.deadline = clock::now() + linger_time;
        } else if (c.close_after) {
            close_now(c);
        } else {
            c.at = connection::stage::head;
            c.deadline = clock::now() + head_time;
            c.read_again = !c.in.empty();  // a request sent behind the one answered
        }
    };
    const auto respond = [&](connection& c, http_answer a, bool closing, bool lingering) {
        c.out.push_back(head_of(a, closing || lingering));
        if (a.status != 304 && !a.body.empty()) c.out.push_back(std::move(a.body));
        c.at = connection::stage::answering;
        c.answered_any = true;
        c.close_after = closing;
        c.linger_after = lingering;
        c.deadline = clock::now() + write_time;
        flush(c);
    };
    const auto refuse = [&](connection& c, const refused& why) { respond(c, refusal(why.status, why.reason), true, true); };
    const auto asked = [&](const auto& call) {
        try {
            return call();
        } catch (const std::bad_alloc&) {
            return std::optional<http_answer>(refusal(503, "the studio ran out of memory"));
        } catch (const std::exception& e) {
            return std::optional<http_answer>(refusal(500, std::string("the studio failed: ") + e.what()));
        }
    };
    const auto stream = [&](connection& c, std::string text) {
        c.out.push_back(std::move(text));
        std::size_t unsent = 0;
        for (const std::string& o : c.out) unsent += o.size();
        if (unsent - c.sent > stream_backlog) return close_now(c);
        flush(c);
    };
    const auto send_events = [&](connection& c) {
        if (std::string due = service_.events(c.seen); !due.empty()) stream(c, std::move(due));
    };
    const auto made = [&](const auto& make) { return *asked([&] { return std::optional<http_answer>(make()); }); };
    // An answer to come is waited for apart, under no deadline of the request's, and made once
    // it is complete: at once when it already is.
    const auto give = [&](connection& c, http_answer a, bool closing) {
        while (a.to_come) {
            a.to_come->on_complete([this] { waker_.wake(); });
            const auto make = a.to_come->taken();
            if (!make) {
                c.to_come = std::move(a.to_come);
                c.close_after = closing;
                c.at = connection::stage::waiting;
                c.deadline = clock::now() + to_come_time;
                return;
            }
            a = made(make);
        }
        if (!a.event_stream) return respond(c, std::move(a), closing, false);
        if (streams >= event_stream_limit) return respond(c, refusal(503, "too many pages follow this briefing"), true, false);
        ++streams;
        c.stream = true;
        c.out.push_back(head_of(a, true));
        c.at = connection::stage::streaming;
        c.answered_any = true;
        c.deadline = clock::now() + keep_alive_comment;
        send_events(c);
    };
    // Takes what the bytes read so far make of the request.
    const auto advance = [&](connection& c) {
        if (c.at == connection::stage::head) {
            if (c.in.empty()) return;
            auto head = read_head(c.in, c.head_searched);
            if (std::holds_alternative<need_more>(head)) {
                c.head_searched = c.in.size();
                return;
            }
            c.head_searched = 0;
            if (const auto* why = std::get_if<refused>(&head)) return refuse(c, *why);
            auto& read = std::get<head_read>(head);
            c.in.erase(0, read.used);
            c.request = std::move(read.request);
            if (auto no = asked([&] { return service_.admit(c.request); })) return respond(c, std::move(*no), true, true);
            auto body = body_of(c.request);
            if (const auto* why = std::get_if<refused>(&body)) return refuse(c, *why);
            c.body = std::get<body_reading>(body);
            if (c.request.expects_continue && c.body.at != body_reading::part::done) {
                c.out.push_back("HTTP/1.1 100 Continue\r\n\r\n");
                flush(c);
                if (c.at == connection::stage::closed) return;
            }
            c.at = connection::stage::body;
            c.deadline = clock::now() + body_time;
        }
        if (c.at != connection::stage::body) return;
        const auto used = read_body(c.body, c.in, c.request.body);
        if (const auto* why = std::get_if<refused>(&used)) return refuse(c, *why);
        c.in.erase(0, std::get<std::size_t>(used));
        if (c.body.at != body_reading::part::done) return;
        const bool closing = !c.request.keep_alive;
        http_answer a = made([&] { return service_.answer(c.request); });
        c.request = {};
        give(c, std::move(a), closing);
    };
    // One read a turn, so that no client keeps the thread from the others.
    const auto readable = [&](connection& c) {
        std::array<char, read_size> bytes;
        const os::moved m = os::receive(c.socket, bytes);
        if (m.would_block) return;
        if (m.over) return close_now(c);
        if (c.at == connection::stage::head || c.at == connection::stage::body) {
            c.in.append(bytes.data(), m.bytes);
            advance(c);
        }
        // What a stream's client or a refused body sends is dropped.
    };
    const auto accept_all = [&] {
        for (;;) {
            bool out_of_handles = false;
            const os::socket_handle taken = os::accept_connection(listener_, out_of_handles);
            if (taken == os::no_socket) {
                if (out_of_handles) accept_again = clock::now() + accept_pause;
                return;
            }
            if (open.size() >= connection_limit) {
                // The user's request is read at once; what waits longest for its head is not.
                auto oldest = open.end();
                for (auto k = open.begin(); k != open.end(); ++k)
                    if (k->at == connection::stage::head && !k->answered_any && (oldest == open.end() || k->deadline < oldest->deadline))
                        oldest = k;
                if (oldest == open.end()) {
                    os::close_socket(taken);
                    continue;
                }
                close_now(*oldest);
                open.erase(oldest);
            }
            connection& c = open.emplace_back();
            c.socket = taken;
            c.deadline = clock::now() + head_time;
        }
    };

    std::vector<os::waiting> watched;
    std::vector<connection*> of;
    while (!stopping_) {
        const auto now = clock::now();
        watched.assign({{waker_.handle(), true}});
        if (now >= accept_again) watched.push_back({listener_, true});
        const std::size_t first = watched.size();
        of.clear();
        clock::time_point soonest = now + keep_alive_comment;
        if (now < accept_again) soonest = std::min(soonest, accept_again);
        for (connection& c : open) {
            watched.push_back({c.socket, c.at != connection::stage::answering && c.at != connection::stage::waiting, !c.out.empty()});
            of.push_back(&c);
            soonest = std::min(soonest, c.deadline);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(soonest - now, clock::duration::zero()));
        if (const std::error_code error = os::wait_for(watched, wait))
            throw std::system_error(error, "the server cannot wait for its connections");
        if (watched[0].readable) {
            waker_.drained();
            for (connection& c : open) {
                if (c.at == connection::stage::streaming) send_events(c);
                if (c.at != connection::stage::waiting) continue;
                if (const auto make = c.to_come->taken()) {
                    c.to_come.reset();
                    give(c, made(make), c.close_after);
                }
            }
            std::erase_if(unsent, [&](const auto& to_come) {
                const auto make = to_come->taken();
                if (make) made(make);
                return static_cast<bool>(make);
            });
        }
        for (std::size_t k = first; k < watched.size(); ++k) {
            connection& c = *of[k - first];
            if (watched[k].writable) flush(c);
            if (c.at != connection::stage::closed && watched[k].readable) readable(c);
            while (c.read_again) {
                c.read_again = false;
                advance(c);
            }
        }
        if (first > 1 && watched[1].readable) accept_all();
        const auto later = clock::now();
        for (auto k = open.begin(); k != open.end();) {
            connection& c = *k;
            if (c.at != connection::stage::closed && c.deadline <= later) {
                if (c.at == connection::stage::streaming) {
                    c.deadline = later + keep_alive_comment;
                    stream(c, ": still here\n\n");
                } else if (c.at == connection::stage::waiting) {
                    unsent.push_back(std::exchange(c.to_come, {}));
                    respond(c, refusal(500, "the studio had no answer to give in time; reload the page to see where the source stands"),
                            true, false);
                } else {
                    close_now(c);
                }
            }
            if (c.at == connection::stage::closed) {
                streams -= c.stream;
                if (c.to_come) unsent.push_back(std::move(c.to_come));
                k = open.erase(k);
            } else {
                ++k;
            }
        }
    }
    for (connection& c : open) close_now(c);
}

}  // namespace studio

#include "studio/connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <list>
#include <new>
#include <stdexcept>
#include <vector>

namespace studio {

namespace {

using clock = std::chrono::steady_clock;

constexpr std::size_t connection_limit = 512;  // open at once; past it, the one waiting longest for its head goes
constexpr int event_stream_limit = 8;          // pages following the saves at once; more get 503
constexpr auto head_time = std::chrono::seconds(5);    // for a request line and headers, from the connection's start or its last answer
constexpr auto body_time = std::chrono::seconds(5);    // for the body, once the head is in
constexpr auto write_time = std::chrono::seconds(5);   // a reader that takes no byte of its answer this long is gone
constexpr auto linger_time = std::chrono::seconds(2);  // a refused body is read and dropped this long, so that the refusal is read
constexpr auto keep_alive_comment = std::chrono::seconds(15);
constexpr auto accept_pause = std::chrono::milliseconds(100);  // when the process has no descriptor left
constexpr std::size_t read_size = std::size_t{64} << 10;
constexpr std::size_t stream_backlog = std::size_t{64} << 10;  // unsent events past it: the page reads no more

struct status_text {
    int status;
    const char* text;
};
constexpr std::array<status_text, 15> status_texts{{
    {100, "Continue"}, {200, "OK"}, {304, "Not Modified"}, {400, "Bad Request"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {412, "Precondition Failed"}, {413, "Content Too Large"},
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
    enum class stage { head, body, answering, streaming, lingering, closed };
    int fd = -1;
    stage at = stage::head;
    clock::time_point deadline;
    std::string in, out;
    std::size_t sent = 0;
    http_request request;
    body_reading body;
    bool answered_any = false;
    bool close_after = false, linger_after = false;
    bool stream = false;
    bool read_again = false;
    long seen = -1;  // of a stream: the events it was sent
};

void close_now(connection& c) {
    if (c.at == connection::stage::closed) return;
    ::close(c.fd);
    c.at = connection::stage::closed;
}

}  // namespace

http_answer refusal(int status, std::string why) {
    http_answer a;
    a.status = status;
    a.body = std::move(why) + "\n";
    return a;
}

connections::connections(http_service service) : service_(std::move(service)) {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe to wake the server");
    wake_read_ = ends[0];
    wake_write_ = ends[1];
}

connections::~connections() {
    for (const int fd : {listener_, wake_read_, wake_write_})
        if (fd >= 0) ::close(fd);
}

int connections::listen(int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return -1;
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    return ntohs(address.sin_port);
}

void connections::wake() {
    const char one = 1;
    (void)!write(wake_write_, &one, 1);  // a full pipe wakes the loop all the same
}

void connections::stop() {
    stopping_ = true;
    wake();
}

void connections::run() {
    std::list<connection> open;
    int streams = 0;
    clock::time_point accept_again{};

    const auto flush = [&](connection& c) {
        while (c.sent < c.out.size()) {
            const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return close_now(c);
            c.sent += static_cast<std::size_t>(n);
            if (c.at == connection::stage::answering) c.deadline = clock::now() + write_time;
        }
        c.out.clear();
        c.sent = 0;
        if (c.at != connection::stage::answering) return;
        if (c.linger_after) {
            // The client may still be sending the body that was refused: what it sends is
            // dropped a while, so that it reads the refusal rather than a reset.
            shutdown(c.fd, SHUT_WR);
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
    const auto respond = [&](connection& c, const http_answer& a, bool closing, bool lingering) {
        c.out += head_of(a, closing || lingering);
        if (a.status != 304) c.out += a.body;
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
    const auto send_events = [&](connection& c) {
        const std::string due = service_.events(c.seen);
        if (due.empty()) return;
        c.out += due;
        if (c.out.size() - c.sent > stream_backlog) return close_now(c);
        flush(c);
    };
    // Takes what the bytes read so far make of the request.
    const auto advance = [&](connection& c) {
        if (c.at == connection::stage::head) {
            if (c.in.empty()) return;
            auto head = read_head(c.in);
            if (std::holds_alternative<need_more>(head)) return;
            if (const auto* why = std::get_if<refused>(&head)) return refuse(c, *why);
            auto& read = std::get<head_read>(head);
            c.in.erase(0, read.used);
            c.request = std::move(read.request);
            if (const auto no = asked([&] { return service_.admit(c.request); })) return respond(c, *no, true, true);
            auto body = body_of(c.request);
            if (const auto* why = std::get_if<refused>(&body)) return refuse(c, *why);
            c.body = std::get<body_reading>(body);
            if (c.request.expects_continue && c.body.at != body_reading::part::done) {
                c.out += "HTTP/1.1 100 Continue\r\n\r\n";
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
        const http_answer a = *asked([&] { return std::optional<http_answer>(service_.answer(c.request)); });
        const bool closing = !c.request.keep_alive;
        c.request = {};
        if (!a.event_stream) return respond(c, a, closing, false);
        if (streams >= event_stream_limit) return respond(c, refusal(503, "too many pages follow this briefing"), true, false);
        ++streams;
        c.stream = true;
        c.out += head_of(a, true);
        c.at = connection::stage::streaming;
        c.answered_any = true;
        c.deadline = clock::now() + keep_alive_comment;
        send_events(c);
    };
    // One read a turn, so that no client keeps the thread from the others.
    const auto readable = [&](connection& c) {
        char bytes[read_size];
        ssize_t n;
        do n = recv(c.fd, bytes, sizeof bytes, 0);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) return close_now(c);
        if (c.at == connection::stage::head || c.at == connection::stage::body) {
            c.in.append(bytes, static_cast<std::size_t>(n));
            advance(c);
        }
        // What a stream's client or a refused body sends is dropped.
    };
    const auto accept_all = [&] {
        for (;;) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) accept_again = clock::now() + accept_pause;
                return;
            }
            if (open.size() >= connection_limit) {
                // The user's request is read at once; what waits longest for its head is not.
                auto oldest = open.end();
                for (auto k = open.begin(); k != open.end(); ++k)
                    if (k->at == connection::stage::head && !k->answered_any && (oldest == open.end() || k->deadline < oldest->deadline))
                        oldest = k;
                if (oldest == open.end()) {
                    ::close(fd);
                    continue;
                }
                close_now(*oldest);
                open.erase(oldest);
            }
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // an event is a few bytes: sent at once
            connection& c = open.emplace_back();
            c.fd = fd;
            c.deadline = clock::now() + head_time;
        }
    };

    std::vector<pollfd> watched;
    std::vector<connection*> of;
    while (!stopping_) {
        const auto now = clock::now();
        watched.assign({{wake_read_, POLLIN, 0}});
        if (now >= accept_again) watched.push_back({listener_, POLLIN, 0});
        const std::size_t first = watched.size();
        of.clear();
        clock::time_point soonest = now + keep_alive_comment;
        if (now < accept_again) soonest = std::min(soonest, accept_again);
        for (connection& c : open) {
            short events = c.sent < c.out.size() ? POLLOUT : 0;
            if (c.at != connection::stage::answering) events |= POLLIN;
            watched.push_back({c.fd, events, 0});
            of.push_back(&c);
            soonest = std::min(soonest, c.deadline);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(soonest - now, clock::duration::zero()));
        if (poll(watched.data(), watched.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR)
            throw std::runtime_error("the server cannot wait for its connections");
        if (watched[0].revents) {
            char drained[256];
            while (read(wake_read_, drained, sizeof drained) > 0) {
            }
            for (connection& c : open)
                if (c.at == connection::stage::streaming) send_events(c);
        }
        for (std::size_t k = first; k < watched.size(); ++k) {
            connection& c = *of[k - first];
            const short got = watched[k].revents;
            if (got & POLLOUT) flush(c);
            if (c.at != connection::stage::closed && (got & (POLLIN | POLLHUP | POLLERR))) readable(c);
            while (c.read_again) {
                c.read_again = false;
                advance(c);
            }
        }
        if (first > 1 && watched[1].revents) accept_all();
        const auto later = clock::now();
        for (auto k = open.begin(); k != open.end();) {
            connection& c = *k;
            if (c.at != connection::stage::closed && c.deadline <= later) {
                if (c.at == connection::stage::streaming) {
                    c.deadline = later + keep_alive_comment;
                    c.out += ": still here\n\n";
                    flush(c);
                } else {
                    close_now(c);
                }
            }
            if (c.at == connection::stage::closed) {
                streams -= c.stream;
                k = open.erase(k);
            } else {
                ++k;
            }
        }
    }
    for (connection& c : open) close_now(c);
}

}  // namespace studio

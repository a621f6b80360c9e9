// The studio's connections on 127.0.0.1, all served by one thread that never waits on any one
// of them: sockets are read and written as they are ready, and each request has a deadline for
// its head, its body and its answer, and one for an answer that waits on another party (an
// editor), which is made once that party is done, the others served meanwhile. A client that trickles its bytes holds no thread, only a
// connection until its deadline; the one waiting longest for its head gives way to a new one
// when too many are open. A request is admitted or refused as soon as its head is in, before
// any of its body is read.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "studio/http_request.h"
#include "system/sockets.h"

namespace studio {

class answer_to_come;

struct http_answer {
    int status = 200;
    fields headers;  // beside Content-Type and Content-Length
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
    bool event_stream = false;  // a stream of events follows, each asked of `http_service::events`
    // Set: the answer waits on another party (an editor), and comes once it completes this.
    std::shared_ptr<answer_to_come> to_come;
};

// An answer that another thread lets the connection thread make, so that the connection thread
// never waits on the party that answer depends on and serves the others meanwhile.
class answer_to_come {
public:
    // From any thread, once: `make` makes the answer, on the connection thread.
    void complete(std::function<http_answer()> make);
    // The connection thread's, before it first asks `taken`: `wake` is called at the completion.
    void on_complete(std::function<void()> wake);
    // What makes the answer once completed, else nothing.
    std::function<http_answer()> taken();

private:
    std::mutex mutex_;
    std::function<http_answer()> make_;
    std::function<void()> wake_;
};

// One line of why, as every refusal says it.
http_answer refusal(int status, std::string why);

// What the connections ask of what they serve, on their thread.
struct http_service {
    // Asked once a request's head is in: an answer refuses it, and its body is never read.
    std::function<std::optional<http_answer>(const http_request&)> admit;
    std::function<http_answer(const http_request&)> answer;
    // The event text due to a stream that has seen `seen`, which it moves on; "" when none is.
    std::function<std::string(long& seen)> events;
};

class connections {
public:
    explicit connections(http_service service);
    ~connections();
    connections(const connections&) = delete;
    connections& operator=(const connections&) = delete;

    // Listens on 127.0.0.1 at `port`, or at a free port for 0: the port, or 0 with the error.
    int listen(int port, std::error_code& error);
    // Serves until `stop`.
    void run();
    // From any thread: the streams are asked for their events.
    void wake();
    // From any thread: `run` returns, every connection closed.
    void stop();

private:
    http_service service_;
    os::socket_handle listener_ = os::no_socket;
    os::waker waker_;
    std::atomic<bool> stopping_{false};
};

}  // namespace studio

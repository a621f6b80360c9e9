#include "studio/server.h"

#include <httplib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "studio/admission.h"
#include "studio/routes.h"
#include "studio/session.h"
#include "system/random_bytes.h"
#include "system/signals.h"

namespace studio {

namespace {

constexpr int connection_threads = 48;  // connections served at once; more wait their turn
constexpr time_t idle_seconds = 5;      // a connection quiet this long is closed

}  // namespace

std::string fresh_token() {
    std::array<unsigned char, 16> bytes{};
    if (const std::error_code error = os::fill_random(bytes)) throw std::runtime_error("no random token: " + error.message());
    std::string token;
    for (const unsigned char b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        token += digits;
    }
    return token;
}

int serve_studio(const studio_options& options, const std::string& watched, std::function<playback::reading()> read,
                 playback::reading first) {
    os::end_requests ending;  // before any thread starts

    session s(options, watched, std::move(read), fresh_token());
    take(s, std::move(first));
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(connection_threads); };
    server.set_read_timeout(idle_seconds, 0);
    server.set_write_timeout(idle_seconds, 0);
    server.set_keep_alive_timeout(idle_seconds);
    server.set_payload_max_length(body_limit);
    server.set_tcp_nodelay(true);  // an event is a few bytes: sent at once, not held for more
    route(server, s);
    const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1") : server.bind_to_port("127.0.0.1", options.port) ? options.port : -1;
    if (port <= 0) {
        std::cerr << "briefplay: cannot listen on 127.0.0.1" << (options.port ? ":" + std::to_string(options.port) : "") << ": "
                  << std::strerror(errno) << '\n';
        return 1;
    }
    s.host = "127.0.0.1:" + std::to_string(port);
    std::cout << "http://127.0.0.1:" << port << "/?token=" << s.token << std::endl;

    ending.on_request([&] {
        s.shown.stop();
        server.stop();
    });
    std::thread follower([&] { follow(s); });
    server.listen_after_bind();
    // Closed by a request to end, or the listening failed: either way the other threads end.
    ending.finish();
    follower.join();
    return 0;
}

}  // namespace studio

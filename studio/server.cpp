/*
 * Runs the studio from its first reading to its end. A session holds what is shown; the file link
 * feeds it from a follower thread, while the connections check each request, route it and wake
 * when something new is shown. All of them refer to the one session, so it is made first and
 * outlives them.
 */
#include "studio/server.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "studio/admission.h"
#include "studio/connections.h"
#include "studio/routes.h"
#include "studio/session.h"
#include "system/random_bytes.h"
#include "system/signals.h"

namespace studio {

// Sixteen random bytes give 32 hex digits; it throws when the system gives no randomness, so no
// weak token is ever returned.
std::string fresh_token() {
    std::array<unsigned char, 16> bytes{};
    if (const std::error_code error = os::fill_random(bytes)) throw std::runtime_error("no random token: " + error.message());
    std::string token;
    for (const unsigned char b : bytes) {
        // Two digits and the closing null: byte 10 gives "0a".
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        token += digits;
    }
    return token;
}

// The callbacks keep a reference to `s`, and `s` a bare pointer to the connections: nothing may be
// shown once these are destroyed.
std::unique_ptr<connections> connections_of(session& s) {
    auto c = std::make_unique<connections>(http_service{
        [&s](const http_request& req) { return refusal_of(req, s.token, s.host); },
        [&s](const http_request& req) { return answer(s, req); },
        [&s](long& seen) { return event_due(s.shown, seen); }});
    // From whichever thread showed it.
    s.shown.on_show([c = c.get()] { c->wake(); });
    return c;
}

std::string listen_for(session& s, connections& c, int port, std::error_code& error) {
    const int got = c.listen(port, error);
    if (error) return "";
    // Set from the port actually got; the admission callback reads it anew at each request.
    s.host = "127.0.0.1:" + std::to_string(got);
    return "http://" + s.host + "/?token=" + s.token;
}

int serve_studio(const studio_options& options, const std::string& watched, std::function<playback::reading()> read,
                 playback::reading first) {
    os::end_requests ending;  // before any thread starts

    session s(options, fresh_token());
    file_link file(s, watched, std::move(read));
    s.link = &file;
    take(s, std::move(first));
    const auto server = connections_of(s);
    std::error_code error;
    const std::string address = listen_for(s, *server, options.port, error);
    if (error) {
        std::cerr << "briefplay: cannot listen on 127.0.0.1" << (options.port ? ":" + std::to_string(options.port) : "") << ": "
                  << error.message() << '\n';
        return 1;
    }
    std::cout << address << std::endl;

    ending.on_request([&] {
        s.shown.stop();
        server->stop();
    });
    std::thread follower([&] { file.follow(); });
    std::string failed;
    // Caught here because destroying a follower not yet joined would terminate the program.
    try {
        server->run();
    } catch (const std::exception& e) {
        failed = e.what();
    }
    // Closed by a request to end, or the server failed: either way the other threads end.
    ending.finish();
    follower.join();
    if (failed.empty()) return 0;
    std::cerr << "briefplay: " << failed << '\n';
    return 1;
}

}  // namespace studio

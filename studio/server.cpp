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
    os::file_watch watch(watched);
    take(s, std::move(first));
    connections server(http_service{
        [&s](const http_request& req) { return refusal_of(req, s.token, s.host); },
        [&s](const http_request& req) { return answer(s, req); },
        [&s](long& seen) { return event_due(s.shown, seen); }});
    std::error_code error;
    const int port = server.listen(options.port, error);
    if (error) {
        std::cerr << "briefplay: cannot listen on 127.0.0.1" << (options.port ? ":" + std::to_string(options.port) : "") << ": "
                  << error.message() << '\n';
        return 1;
    }
    s.host = "127.0.0.1:" + std::to_string(port);
    // Each save shown is told to the pages that follow, from whichever thread showed it.
    s.shown.on_show([&server] { server.wake(); });
    std::cout << "http://127.0.0.1:" << port << "/?token=" << s.token << std::endl;

    ending.on_request([&] {
        s.shown.stop();
        server.stop();
    });
    std::thread follower([&] { follow(s, watch); });
    std::string failed;
    try {
        server.run();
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

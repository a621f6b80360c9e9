// Who the studio answers: requests at its own address, carrying the token, with a body of a
// sane size, and posted only from its own page. Checked before any route.
#pragma once

#include <cstddef>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace studio {

constexpr std::size_t body_limit = std::size_t{1} << 20;  // request bodies past it get 413
constexpr const char* cookie_name = "briefplay_token";

// A refusal as the studio answers every one: the status and a line saying why.
void refuse(httplib::Response& res, int status, const char* why);

// True for a request the routes may answer; anything else is refused here. `host` is the
// address the studio listens at ("127.0.0.1:PORT").
bool admitted(const httplib::Request& req, httplib::Response& res, const std::string& token, const std::string& host);

}  // namespace studio

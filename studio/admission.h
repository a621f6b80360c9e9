// Who the studio answers: requests at its own address, carrying the token, and posted only from
// its own page. Checked as soon as a request's head is in, before any route and any body.
#pragma once

#include <optional>
#include <string>

#include "studio/connections.h"

namespace studio {

// The header that the page sends the token in; the address carries it as ?token=.
constexpr const char* token_header = "x-briefplay-token";

// Nothing for a request the routes may answer; anything else gets its refusal. `host` is the
// address the studio listens at ("127.0.0.1:PORT").
std::optional<http_answer> refusal_of(const http_request& req, const std::string& token, const std::string& host);

}  // namespace studio

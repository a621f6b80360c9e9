#include "studio/admission.h"

#include <algorithm>
#include <string_view>

namespace studio {

namespace {

// Whether `given` is the token: every character looked at, whatever the first difference.
bool same(const std::string* given, const std::string& token) {
    if (!given) return false;
    unsigned difference = given->size() != token.size();
    for (std::size_t k = 0; k < std::min(given->size(), token.size()); ++k) difference |= (*given)[k] ^ token[k];
    return difference == 0;
}

}  // namespace

// A page of another site that names this address (DNS rebinding) sends its own Host; a
// request without the token is not this user's. No cookie carries it: cookies ignore ports, so
// every other server of this machine would receive it.
std::optional<http_answer> refusal_of(const http_request& req, const std::string& token, const std::string& host) {
    const std::string* named = header_of(req, "host");
    if (!named || *named != host) return refusal(403, "this server answers only at its own address");
    if (!same(query_of(req, "token"), token) && !same(header_of(req, token_header), token))
        return refusal(403, "the address lacks the token that briefplay printed");
    // A page of another site may post here with the token it guessed or saw; the browser
    // names that page's origin, and every browser names it on a POST.
    const std::string* origin = header_of(req, "origin");
    if ((req.method == "POST" || origin) && (!origin || *origin != "http://" + host))
        return refusal(403, "this server answers only its own page (the Origin is not http://127.0.0.1:PORT)");
    return std::nullopt;
}

}  // namespace studio

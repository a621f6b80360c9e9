#include "studio/admission.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace studio {

void refuse(httplib::Response& res, int status, const char* why) {
    res.status = status;
    res.set_content(std::string(why) + "\n", "text/plain; charset=utf-8");
}

namespace {

// Whether the request carries `token`, in the address or in the studio's cookie.
bool has_token(const httplib::Request& req, const std::string& token) {
    const auto same = [&](std::string_view given) {
        // Every character looked at, whatever the first difference.
        unsigned difference = given.size() != token.size();
        for (std::size_t k = 0; k < std::min(given.size(), token.size()); ++k) difference |= given[k] ^ token[k];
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

}  // namespace

// A page of another site that names this address (DNS rebinding) sends its own Host; a
// request without the token is not this user's.
bool admitted(const httplib::Request& req, httplib::Response& res, const std::string& token, const std::string& host) {
    if (req.get_header_value("Host") != host) {
        refuse(res, 403, "this server answers only at its own address");
        return false;
    }
    if (!has_token(req, token)) {
        refuse(res, 403, "the address lacks the token that briefplay printed");
        return false;
    }
    if (req.has_header("Content-Length") &&
        std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > body_limit) {
        refuse(res, 413, "request bodies are limited to 1 MB");
        return false;
    }
    // A page of another site may post here with the token it guessed or saw; the browser
    // names that page's origin, and every browser names it on a POST.
    const bool posted = req.method == "POST";
    if ((posted || req.has_header("Origin")) && req.get_header_value("Origin") != "http://" + host) {
        refuse(res, 403, "this server answers only its own page (the Origin is not http://127.0.0.1:PORT)");
        return false;
    }
    return true;
}

}  // namespace studio

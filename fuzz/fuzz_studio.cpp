// Arbitrary bytes as what one connection sends the studio: the requests read in pieces of any
// size must be those read whole, no head past its limit, no body past 1 MB and never more held
// than a head while more is awaited. Each request read then meets admission and its route, in
// memory: a refusal is one line of why, a JSON answer is JSON, and nothing throws. The studio
// serves the example mission as it serves a briefing file, so that no edit is ever written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/example_mission.h"
#include "playback/source_play.h"
#include "studio/admission.h"
#include "studio/routes.h"
#include "studio/session.h"
#include "tests/studio_reading.h"

namespace {

// The seeds' token and address.
const std::string token = "0123456789abcdef0123456789abcdef";
const std::string host = "127.0.0.1:8080";

playback::reading played() {
    const std::string source = fuzz::example_mission;
    auto p = playback::play_source(source, "mission.b");
    playback::reading r;
    r.file = std::move(p.file);
    r.source = source;
    r.words = std::move(p.words);
    return r;
}

// A source that never changes: the studio is given a briefing file, which it does not edit, so
// nothing is ever written, and no editor follows it.
struct fixed_source : studio::source_link {
    void replace(const std::string&, const std::string&, std::string_view why_not,
                 std::function<void(studio::replaced)> done) override {
        done({412, std::string(why_not)});
    }
    bool reveal(const studio::shown_thing&) override { return false; }
};

// Shown twice, so that a page holding the first is sent what changed since.
studio::session& served_studio() {
    static fixed_source source;
    static studio::session s(studio::studio_options{.title = "mission.b"}, token);
    static const bool shown = (s.link = &source, studio::take(s, played()), studio::take(s, played()), s.host = host, true);
    (void)shown;
    return s;
}

bool same(const studio::http_request& a, const studio::http_request& b) {
    return a.method == b.method && a.path == b.path && a.query == b.query && a.headers == b.headers && a.body == b.body &&
           a.keep_alive == b.keep_alive && a.expects_continue == b.expects_continue;
}

bool same(const studio_test::read_requests& a, const studio_test::read_requests& b) {
    if (a.requests.size() != b.requests.size() || a.left != b.left) return false;
    for (std::size_t k = 0; k < a.requests.size(); ++k)
        if (a.requests[k].status != b.requests[k].status || a.requests[k].head != b.requests[k].head ||
            !same(a.requests[k].request, b.requests[k].request))
            return false;
    return true;
}

// A refusal says why in one line; an answer of JSON is JSON.
void demand_told(const studio::http_answer& a) {
    if (a.status >= 400 && (a.body.size() < 2 || a.body.find('\n') != a.body.size() - 1)) std::abort();
    if (a.status == 200 && a.content_type == "application/json" && !nlohmann::json::accept(a.body)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto whole = studio_test::read_in_pieces(bytes, bytes.size() + 1);
    for (const std::size_t piece : {size == 0 ? std::size_t{1} : 1 + data[0] % 13, std::size_t{4096}}) {
        const auto pieces = studio_test::read_in_pieces(bytes, piece);
        if (!same(whole, pieces) || pieces.most_held > studio::head_limit) std::abort();
    }

    studio::session& s = served_studio();
    for (const auto& read : whole.requests) {
        if (read.status != 0) continue;
        const auto& body = read.request.body;
        if (read.head > studio::head_limit || body.size() > studio::body_limit) std::abort();
        if (const std::string* length = studio::header_of(read.request, "content-length"); length && std::stoul(*length) != body.size())
            std::abort();
        if (const auto no = studio::refusal_of(read.request, token, host)) {
            if (no->status != 403) std::abort();
            demand_told(*no);
        }
        // Every request, admitted or not: the routes' checks must hold whatever comes to them.
        demand_told(studio::answer(s, read.request));
    }
    return 0;
}

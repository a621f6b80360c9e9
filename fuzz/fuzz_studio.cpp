// Arbitrary bytes as what a client sends the studio: the requests read from them, and where the
// reading refuses them, are the same whatever pieces the bytes come in, and no body read passes
// the limit. Never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "studio/http_request.h"

namespace {

// What the bytes make, request by request as a connection reads them: each request's method,
// path and body, then the status of the refusal that ends them, or 0 where they run out.
std::vector<std::string> read_in_pieces(std::string_view bytes, std::size_t piece) {
    std::vector<std::string> out;
    std::string in;
    std::size_t given = 0;
    const auto more = [&] {
        if (given == bytes.size()) return false;
        const std::size_t n = std::min(piece, bytes.size() - given);
        in.append(bytes.substr(given, n));
        given += n;
        return true;
    };
    for (;;) {
        auto head = studio::read_head(in);
        if (std::holds_alternative<studio::need_more>(head)) {
            if (!more()) return out.push_back("0"), out;
            continue;
        }
        if (const auto* why = std::get_if<studio::refused>(&head)) return out.push_back(std::to_string(why->status)), out;
        auto& read = std::get<studio::head_read>(head);
        in.erase(0, read.used);
        studio::http_request r = std::move(read.request);
        auto body = studio::body_of(r);
        if (const auto* why = std::get_if<studio::refused>(&body)) return out.push_back(std::to_string(why->status)), out;
        auto reading = std::get<studio::body_reading>(body);
        while (reading.at != studio::body_reading::part::done) {
            const auto used = studio::read_body(reading, in, r.body);
            if (const auto* why = std::get_if<studio::refused>(&used)) return out.push_back(std::to_string(why->status)), out;
            in.erase(0, std::get<std::size_t>(used));
            if (reading.at != studio::body_reading::part::done && !more()) return out.push_back("0"), out;
        }
        if (r.body.size() > studio::body_limit) std::abort();
        out.push_back(r.method + " " + r.path + " " + r.body);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto whole = read_in_pieces(bytes, bytes.size() + 1);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}})
        if (read_in_pieces(bytes, piece) != whole) std::abort();
    return 0;
}

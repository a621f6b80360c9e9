// What one connection of the studio reads of some bytes fed in pieces, as studio/connections.cpp
// takes them: each request in turn, its head and then its body, up to the first refused or the
// bytes' end. The request reader's test and its fuzzer share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "studio/http_request.h"

namespace studio_test {

struct outcome {
    int status = 0;  // 0: taken; -1: never whole; else the refusal's
    studio::http_request request;
    std::size_t head = 0;  // the bytes its request line and headers took
};

struct read_requests {
    std::vector<outcome> requests;
    std::size_t left = 0;       // bytes of the request never whole
    std::size_t most_held = 0;  // bytes held at most while more were awaited
};

inline read_requests read_in_pieces(std::string_view bytes, std::size_t piece) {
    read_requests out;
    std::string in;
    std::size_t given = 0;
    const auto more = [&] {
        if (given >= bytes.size()) return false;
        out.most_held = std::max(out.most_held, in.size());
        in.append(bytes.substr(given, piece));
        given = std::min(bytes.size(), given + piece);
        return true;
    };
    // The last request: refused, or never whole with what is held of it.
    const auto ended = [&](outcome& now, int status) {
        now.status = status;
        if (status == -1) out.left = in.size();
        out.requests.push_back(std::move(now));
        return out;
    };
    for (;;) {
        outcome now;
        for (std::size_t searched = 0;;) {
            auto head = studio::read_head(in, searched);
            if (const auto* why = std::get_if<studio::refused>(&head)) return ended(now, why->status);
            if (auto* read = std::get_if<studio::head_read>(&head)) {
                in.erase(0, read->used);
                now.request = std::move(read->request);
                now.head = read->used;
                break;
            }
            searched = in.size();
            if (more()) continue;
            return in.empty() ? out : ended(now, -1);
        }
        auto body = studio::body_of(now.request);
        if (const auto* why = std::get_if<studio::refused>(&body)) return ended(now, why->status);
        auto reading = std::get<studio::body_reading>(body);
        for (;;) {
            const auto used = studio::read_body(reading, in, now.request.body);
            if (const auto* why = std::get_if<studio::refused>(&used)) return ended(now, why->status);
            in.erase(0, std::get<std::size_t>(used));
            if (reading.at == studio::body_reading::part::done) break;
            if (!more()) return ended(now, -1);
        }
        out.requests.push_back(std::move(now));
    }
}

}  // namespace studio_test

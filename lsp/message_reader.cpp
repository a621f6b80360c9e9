/*
 * Cuts a byte stream, which may be split anywhere, into whole message bodies. feed appends the
 * bytes to pending_ and loops over what they hold; skipping_, in_body_ and lost_ say what the
 * front of pending_ is, and with none of them set it is a header. read_header parses that header
 * and sets one of the three for the next turn. The loop ends when the state at hand needs more
 * bytes, and the next call of feed picks it up there.
 */
#include "lsp/message_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lsp {
namespace {

constexpr std::string_view header_end = "\r\n\r\n";
constexpr std::string_view length_name = "content-length";

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for a negative char, so each goes through unsigned char
               // first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Where the next header may begin once a broken one is passed over: its Content-Length line.
std::size_t next_header(std::string_view bytes) {
    for (std::size_t at = 0; at + length_name.size() <= bytes.size(); ++at)
        if (same_name(bytes.substr(at, length_name.size()), length_name)) return at;
    return std::string_view::npos;
}

}  // namespace

void message_reader::read_header(std::vector<frame>& out, std::size_t end) {
    const std::string_view header = std::string_view(pending_).substr(0, end);
    std::string broken;
    bool has_length = false;
    std::size_t length = 0;
    for (std::size_t at = 0; at <= header.size() && broken.empty();) {
        const std::size_t line_end = std::min(header.find("\r\n", at), header.size());
        const std::string_view line = header.substr(at, line_end - at);
        // On the last line this steps past header.size() and ends the loop; an empty header still
        // gets one turn, as a line without ':'.
        at = line_end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            broken = "a header line without ':'";
        } else if (same_name(trimmed(line.substr(0, colon)), length_name)) {
            const std::string_view value = trimmed(line.substr(colon + 1));
            const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            // The whole value must be digits: "12x" stops early, while "-1" and a number too large
            // for size_t give an error.
            if (value.empty() || error != std::errc() || stop != value.data() + value.size())
                broken = "a Content-Length that is not a number";
            has_length = true;
        }
    }
    if (broken.empty() && !has_length) broken = "a header without Content-Length";
    // This invalidates header, which views pending_; broken owns its text and can still be used.
    pending_.erase(0, end + header_end.size());
    if (!broken.empty()) {
        out.push_back({{}, broken});
        lost_ = true;
        return;
    }
    if (length > body_limit) {
        out.push_back({{}, "a body of " + std::to_string(length) + " bytes, more than a message may hold"});
        skipping_ = length;
        return;
    }
    body_size_ = length;
    in_body_ = true;
}

std::vector<frame> message_reader::feed(std::string_view bytes) {
    std::vector<frame> out;
    // The rest of an oversized body is dropped before it reaches pending_, which is empty whenever
    // skipping_ is left over from an earlier call.
    if (skipping_ > 0) {
        const std::size_t passed = std::min(skipping_, bytes.size());
        skipping_ -= passed;
        bytes.remove_prefix(passed);
    }
    pending_.append(bytes);
    for (;;) {
        if (skipping_ > 0) {
            const std::size_t passed = std::min(skipping_, pending_.size());
            skipping_ -= passed;
            pending_.erase(0, passed);
            if (skipping_ > 0) break;
        }
        if (in_body_) {
            // A body of length 0 passes at once and goes out as an empty frame.
            if (pending_.size() < body_size_) break;
            out.push_back({pending_.substr(0, body_size_), {}});
            pending_.erase(0, body_size_);
            in_body_ = false;
            continue;
        }
        if (lost_) {
            const std::size_t next = next_header(pending_);
            if (next == std::string::npos) {
                // Keep what could be the start of the name.
                pending_.erase(0, pending_.size() - std::min(pending_.size(), length_name.size() - 1));
                break;
            }
            // The header read next starts at the Content-Length name; whatever stood ahead of it
            // is dropped.
            pending_.erase(0, next);
            lost_ = false;
        }
        const std::size_t end = pending_.find(header_end);
        if (end == std::string::npos) {
            if (pending_.size() > header_limit) {
                out.push_back({{}, "a header longer than " + std::to_string(header_limit) + " bytes"});
                pending_.erase(0, pending_.size() - (header_end.size() - 1));
                lost_ = true;
            }
            break;
        }
        read_header(out, end);
    }
    return out;
}

std::string framed(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

}  // namespace lsp

// An HTTP/1.1 request read from bytes as they arrive on a connection: its request line and
// headers first, whole, so that it can be refused before any of its body is read; then the body,
// sized by Content-Length or sent in chunks. Every part has a limit, and a request past one is
// refused with the status that says so and one line of why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace studio {

constexpr std::size_t head_limit = std::size_t{16} << 10;  // a request line and headers past it get 431
constexpr std::size_t body_limit = std::size_t{1} << 20;   // request bodies past it get 413

using fields = std::vector<std::pair<std::string, std::string>>;

struct http_request {
    std::string method;
    std::string path;  // percent-decoded, without the query
    fields query;      // decoded, in order
    fields headers;    // names in lower case, in order
    std::string body;
    bool keep_alive = true;
    bool expects_continue = false;  // the client waits for "100 Continue" before its body
};

// The first header or query field of that name ("" when there is none); header names are given
// in lower case.
const std::string* header_of(const http_request& r, std::string_view name);
const std::string* query_of(const http_request& r, std::string_view name);

// Why a request is not taken: its status and one line.
struct refused {
    int status;
    std::string reason;
};

struct need_more {};

// A request line and headers, once `bytes` holds them whole: the request (without its body) and
// the bytes they took, or why it is refused. `searched`: how many of the first bytes an earlier
// call found no end of the head in, so that a head trickled a byte at a time is not searched
// again from its start at every byte.
struct head_read {
    http_request request;
    std::size_t used;
};
std::variant<need_more, head_read, refused> read_head(std::string_view bytes, std::size_t searched = 0);

// The body of a request whose head was read: what is still to come of it.
struct body_reading {
    enum class part { sized, chunk_size, chunk_data, chunk_end, trailer, done };
    part at = part::done;
    std::size_t left = 0;  // bytes of the sized body or of the chunk being read
};

// How the body of `head` is to be read, or why it is refused at once (a length past the limit,
// a length not a number, a transfer coding not chunked).
std::variant<body_reading, refused> body_of(const http_request& head);

// Takes what it can of `bytes` into `body`; returns the bytes it took, or why the body is refused
// (chunks adding past the limit are refused as soon as their size is read).
std::variant<std::size_t, refused> read_body(body_reading& reading, std::string_view bytes, std::string& body);

}  // namespace studio

// The studio's request reader on bytes in memory: heads whole or refused, bodies sized and
// chunked up to the limit and not a byte past it, whatever pieces the bytes come in.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "studio/http_request.h"
#include "tests/studio_reading.h"

namespace {

using studio::body_limit;

// The first request the bytes make, fed in pieces of `piece` bytes.
studio_test::outcome read_first(const std::string& bytes, std::size_t piece) {
    auto read = studio_test::read_in_pieces(bytes, piece);
    // No request at all counts as status -1, which no row of the table expects, so it fails the
    // row's status check instead of reading the front of an empty list.
    return read.requests.empty() ? studio_test::outcome{-1, {}, 0} : std::move(read.requests.front());
}

// Encodes `body` as chunks of at most `size` bytes, then the closing zero chunk with no trailer.
// `size` must be above 0, or the loop would never advance. With 5, "hello, world" becomes chunks
// of 5, 5 and 2 bytes; an empty body gives the closing chunk alone.
std::string chunked(const std::string& body, std::size_t size) {
    std::string out;
    char line[32];
    for (std::size_t at = 0; at < body.size(); at += size) {
        const std::string part = body.substr(at, size);
        // Chunk sizes are hexadecimal: a piece of 65536 bytes is announced as 10000.
        std::snprintf(line, sizeof line, "%zx\r\n", part.size());
        out += line + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Left without the blank line that ends a head, so that each use can add its own headers and must
// close the head itself.
const std::string post = "POST /edit?token=ab%20c+d&x HTTP/1.1\r\nHost: 127.0.0.1:1\r\n";

TEST(studio_http_request, reads_heads_and_bodies_in_any_pieces) {
    // The rows write the limit out as 1048576, so `body_limit` must equal it: otherwise the sized
    // row at the limit would announce another length than it sends.
    const std::string at_limit(body_limit, 'x');
    struct row {
        const char* what;
        std::string bytes;
        // 0 for a request read whole, otherwise the HTTP status it is refused with.
        int status;
        std::string body;
    };
    // The refusals for size must come from the announced length alone: 1048577, and 100001 in
    // hexadecimal, are both one byte past the limit, and no body follows either.
    const row rows[] = {
        {"no body", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", 0, ""},
        {"bare line feeds", "GET / HTTP/1.1\nHost: h\n\n", 0, ""},
        {"a sized body", post + "Content-Length: 5\r\n\r\nhello", 0, "hello"},
        {"a sized body of exactly 1 MB", post + "Content-Length: 1048576\r\n\r\n" + at_limit, 0, at_limit},
        {"a sized body a byte past 1 MB", post + "Content-Length: 1048577\r\n\r\n", 413, ""},
        {"a length past any number", post + "Content-Length: 99999999999999999999999\r\n\r\n", 413, ""},
        {"a length that is no number", post + "Content-Length: 5x\r\n\r\nhello", 400, ""},
        {"two lengths that differ", post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400, ""},
        {"a length and chunks", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400, ""},
        {"another coding", post + "Transfer-Encoding: gzip\r\n\r\n", 501, ""},
        {"chunks", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked("hello, world", 5), 0, "hello, world"},
        {"chunks with extensions and a trailer",
         post + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\nTrailer: t\r\n\r\n", 0, "hello"},
        {"chunks of exactly 1 MB", post + "Transfer-Encoding: Chunked\r\n\r\n" + chunked(at_limit, 65536), 0, at_limit},
        {"chunks a byte past 1 MB", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(at_limit + "x", 65536), 413, ""},
        {"one chunk past 1 MB, refused at its size", post + "Transfer-Encoding: chunked\r\n\r\n100001\r\n", 413, ""},
        {"a chunk size past any number", post + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffffffff\r\n", 413, ""},
        {"a chunk size that is no number", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400, ""},
        {"a trailer line past 1 KB, its end come or not",
         post + "Transfer-Encoding: chunked\r\n\r\n0\r\nX: " + std::string(1100, 'a') + "\r\n\r\n", 400, ""},
        {"a chunk longer than its size", post + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", 400, ""},
        {"a header without a colon", "GET / HTTP/1.1\r\nHost h\r\n\r\n", 400, ""},
        {"a folded header", "GET / HTTP/1.1\r\nHost: h\r\n more\r\n\r\n", 400, ""},
        {"a space before the colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400, ""},
        {"a request line of two words", "GET /\r\n\r\n", 400, ""},
        {"a target that is no path", "GET http://x/ HTTP/1.1\r\n\r\n", 400, ""},
        {"another protocol", "GET / HTTP/2.0\r\n\r\n", 505, ""},
        {"a head past 16 KB", "GET / HTTP/1.1\r\nX: " + std::string(16 << 10, 'a') + "\r\n\r\n", 431, ""},
    };
    // The first size hands over every row in one piece, 7 cuts lines and chunks at shifting
    // places, and 1 stops at every byte boundary.
    for (const row& r : rows)
        for (const std::size_t piece : {std::size_t{1} << 30, std::size_t{7}, std::size_t{1}}) {
            if (piece == 1 && r.bytes.size() > 4096) continue;  // a byte at a time is for the short ones
            const auto got = read_first(r.bytes, piece);
            EXPECT_EQ(got.status, r.status) << r.what << ", in pieces of " << piece;
            // The body counts only where the request should be accepted. Comparing inside
            // EXPECT_TRUE keeps a failure from printing bodies of a megabyte.
            EXPECT_TRUE(r.status != 0 || got.request.body == r.body) << r.what << ", in pieces of " << piece;
        }
}

TEST(studio_http_request, names_its_fields_as_they_are_looked_up) {
    // The two bytes {} fill the announced length exactly, so the GET behind them starts a second
    // request, whose head never ends. All of it arrives in one piece.
    const auto read = studio_test::read_in_pieces(post + "X-Briefplay-Token: t\r\nIf-Match:  \"e\" \r\nConnection: close\r\n"
                                                         "Content-Length: 2\r\n\r\n{}GET / HTTP/1.1\r\n",
                                                  1 << 30);
    ASSERT_EQ(read.requests.size(), 2u);
    const auto& got = read.requests[0];
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.request.method, "POST");
    EXPECT_EQ(got.request.path, "/edit");
    // Checked with ASSERT because the next line dereferences the pointer.
    ASSERT_NE(studio::query_of(got.request, "token"), nullptr);
    // Both %20 and + decode to a space.
    EXPECT_EQ(*studio::query_of(got.request, "token"), "ab c d");
    // A parameter without an equals sign is found, with an empty value, unlike an absent one.
    EXPECT_EQ(*studio::query_of(got.request, "x"), "");
    EXPECT_EQ(*studio::header_of(got.request, "x-briefplay-token"), "t");
    // The spaces around the value go, while its quotes stay.
    EXPECT_EQ(*studio::header_of(got.request, "if-match"), "\"e\"");
    EXPECT_EQ(studio::header_of(got.request, "cookie"), nullptr);
    EXPECT_FALSE(got.request.keep_alive);
    // The unfinished request is still listed, with -1 as its status.
    EXPECT_EQ(read.requests[1].status, -1);
    EXPECT_EQ(read.left, std::string("GET / HTTP/1.1\r\n").size());  // the next request's, left for it
}

}  // namespace

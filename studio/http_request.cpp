/*
 * Reads one HTTP request in three stages that follow each other. read_head is asked again with the
 * growing bytes until it gives a request or a refusal, body_of then picks from the headers how the
 * body is delimited, and read_body is called with that same body_reading until its part is done.
 * Between calls the progress of the body lives only in body_reading and the body string. The bytes
 * a stage reports as used are finished with and must not be passed in again.
 */
#include "studio/http_request.h"

#include <algorithm>
#include <charconv>

namespace studio {

namespace {

constexpr std::size_t chunk_line_limit = 1024;  // a chunk's size line, extensions and all

std::string lower(std::string_view s) {
    std::string out(s);
    // Taken as unsigned char because tolower is undefined for negative values, which bytes past
    // 127 would be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The -1 lets decoded tell a digit from anything else.
    return -1;
}

// %XX decoded; in a query a '+' is a space too.
std::string decoded(std::string_view s, bool in_query) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // A '%' without two hex digits after it is kept as it stands: "%41" becomes "A", while
        // "100%" and "%zz" stay unchanged.
        if (s[k] == '%' && k + 2 < s.size() && hex_digit(s[k + 1]) >= 0 && hex_digit(s[k + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[k + 1]) * 16 + hex_digit(s[k + 2]));
            k += 2;
        } else {
            out += in_query && s[k] == '+' ? ' ' : s[k];
        }
    }
    return out;
}

fields query_fields(std::string_view query) {
    fields out;
    while (!query.empty()) {
        // Fields are split before they are decoded, so an encoded '&' or '=' stays inside its name
        // or value. "a=1&&b" gives a with "1" and b with an empty value; the empty piece is
        // skipped.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view one = query.substr(0, end);
        const std::size_t equals = std::min(one.find('='), one.size());
        if (!one.empty())
            out.emplace_back(decoded(one.substr(0, equals), true), decoded(one.substr(std::min(equals + 1, one.size())), true));
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return out;
}

const std::string* field_of(const fields& f, std::string_view name) {
    // The match is exact, which works for headers because read_head stores their names in lower
    // case; of repeated names the first is found.
    const auto found = std::find_if(f.begin(), f.end(), [&](const auto& p) { return p.first == name; });
    return found == f.end() ? nullptr : &found->second;
}

refused bad(std::string why) { return {400, std::move(why)}; }

}  // namespace

const std::string* header_of(const http_request& r, std::string_view name) { return field_of(r.headers, name); }
const std::string* query_of(const http_request& r, std::string_view name) { return field_of(r.query, name); }

std::variant<need_more, head_read, refused> read_head(std::string_view bytes, std::size_t searched) {
    // Lines end in CRLF, or in a bare LF as lenient readers take them. An end not found in the
    // first `searched` bytes begins at most two bytes before their last.
    std::size_t end = std::string_view::npos, used = 0;
    // An earlier search may have stopped after "\n" or "\n\r". With 10 bytes searched it resumes
    // at index 8, where the LF of a trailing "\n\r" would be.
    for (std::size_t at = bytes.find('\n', std::max<std::size_t>(searched, 2) - 2); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        const std::size_t next = at + 1;
        if (next < bytes.size() && bytes[next] == '\n') {
            end = next, used = next + 1;
            break;
        }
        if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') {
            end = next, used = next + 2;
            break;
        }
    }
    // A whole head past the limit is refused just as an unfinished one is, so the outcome does not
    // depend on how the bytes were split.
    if (end == std::string_view::npos || used > head_limit) {
        if (bytes.size() > head_limit) return refused{431, "a request line and headers are limited to 16 KB"};
        return need_more{};
    }
    std::string_view head = bytes.substr(0, end);
    // Empty lines before a request line are passed over.
    while (head.starts_with("\r\n") || head.starts_with("\n")) head.remove_prefix(head[0] == '\r' ? 2 : 1);

    head_read out{{}, used};
    http_request& r = out.request;
    std::size_t line_end = std::min(head.find('\n'), head.size());
    const std::string_view line = trimmed(head.substr(0, line_end));
    // The first and last spaces bound the target; when they are the same space, or there is none,
    // one of the three parts is missing.
    const std::size_t first = line.find(' '), last = line.rfind(' ');
    if (first == std::string_view::npos || first == last) return bad("the request line is not METHOD TARGET HTTP/1.1");
    r.method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, last - first - 1), version = line.substr(last + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return refused{505, "only HTTP/1.1 and HTTP/1.0 are spoken here"};
    if (!target.starts_with('/')) return bad("the request target is not a path");
    // The query is cut off before decoding, so "/a%3Fb?x=1" has the path "/a?b" and the query
    // field x.
    const std::size_t question = std::min(target.find('?'), target.size());
    r.path = decoded(target.substr(0, question), false);
    r.query = query_fields(target.substr(std::min(question + 1, target.size())));
    r.keep_alive = version == "HTTP/1.1";

    for (std::size_t at = line_end + 1; at < head.size();) {
        line_end = std::min(head.find('\n', at), head.size());
        const std::string_view h = head.substr(at, line_end - at);
        at = line_end + 1;
        if (h.starts_with(' ') || h.starts_with('\t')) return bad("a header is folded onto a second line");
        const std::size_t colon = h.find(':');
        // Trimming shortens the name if it has a space or tab before the colon, and such a line is
        // refused.
        if (colon == std::string_view::npos || colon == 0 || trimmed(h.substr(0, colon)).size() != colon)
            return bad("a header line is not Name: value");
        r.headers.emplace_back(lower(h.substr(0, colon)), std::string(trimmed(h.substr(colon + 1))));
    }
    if (const std::string* c = header_of(r, "connection")) {
        const std::string said = lower(*c);
        // "close" is looked for first and wins when both words are present; with neither, the
        // default for the version stands.
        if (said.find("close") != std::string::npos) r.keep_alive = false;
        else if (said.find("keep-alive") != std::string::npos) r.keep_alive = true;
    }
    if (const std::string* e = header_of(r, "expect")) r.expects_continue = lower(*e) == "100-continue";
    return out;
}

std::variant<body_reading, refused> body_of(const http_request& head) {
    std::size_t lengths = 0;
    std::string length;
    for (const auto& [name, value] : head.headers) {
        if (name == "content-length") {
            // Repeated lengths pass only when their text is identical, since differing ones would
            // leave the end of the body open.
            if (lengths++ && value != length) return bad("two Content-Length headers differ");
            length = value;
        }
    }
    if (const std::string* coding = header_of(head, "transfer-encoding")) {
        // Each header would give its own end for the body, so having both is refused.
        if (lengths) return bad("a request has both Content-Length and Transfer-Encoding");
        if (lower(*coding) != "chunked") return refused{501, "only the chunked transfer coding is taken"};
        return body_reading{body_reading::part::chunk_size, 0};
    }
    // With neither header there is no body: the default body_reading is already done.
    if (!lengths) return body_reading{};
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), size);
    // Parsing stops at the first non-digit, so "12a" ends early and is refused here. A number too
    // big for size_t is still consumed to its last digit, and so reaches the 413 below.
    if (length.empty() || end != length.data() + length.size()) return bad("Content-Length is not a number");
    if (error == std::errc::result_out_of_range || size > body_limit) return refused{413, "request bodies are limited to 1 MB"};
    return body_reading{size ? body_reading::part::sized : body_reading::part::done, size};
}

std::variant<std::size_t, refused> read_body(body_reading& reading, std::string_view bytes, std::string& body) {
    using part = body_reading::part;
    std::size_t used = 0;
    // A line past the limit is refused whether its end has come or not, so that the pieces the
    // bytes come in change nothing.
    const auto line = [&]() -> std::variant<need_more, std::string_view, refused> {
        const std::size_t lf = bytes.find('\n', used);
        if (std::min(lf, bytes.size()) - used > chunk_line_limit) return bad("a chunk's line is too long");
        // Nothing is taken of an unfinished line, so its bytes must be passed in again together
        // with what follows.
        if (lf == std::string_view::npos) return need_more{};
        const std::string_view got = trimmed(bytes.substr(used, lf - used));
        used = lf + 1;
        return got;
    };
    while (reading.at != part::done) {
        if (reading.at == part::sized || reading.at == part::chunk_data) {
            // With 10 bytes left and 4 at hand, 4 are taken, left becomes 6 and the loop ends
            // until more arrive.
            const std::size_t take = std::min(reading.left, bytes.size() - used);
            body.append(bytes.substr(used, take));
            used += take;
            reading.left -= take;
            if (reading.left) break;
            reading.at = reading.at == part::sized ? part::done : part::chunk_end;
            continue;
        }
        auto got = line();
        if (std::holds_alternative<need_more>(got)) break;
        if (const auto* why = std::get_if<refused>(&got)) return *why;
        const std::string_view text = std::get<std::string_view>(got);
        switch (reading.at) {
            case part::chunk_size: {
                // Whatever follows a ';' is a chunk extension and is ignored.
                const std::string_view digits = trimmed(text.substr(0, std::min(text.find(';'), text.size())));
                std::size_t size = 0;
                const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
                if (error == std::errc::result_out_of_range) return refused{413, "request bodies are limited to 1 MB"};
                if (digits.empty() || end != digits.data() + digits.size()) return bad("a chunk's size is not a hexadecimal number");
                // Compared with the room left, so that no sum can overflow. With 1,000,000 bytes
                // held, 48,576 remain: a chunk of size bdc0 fits and bdc1 is refused before its
                // data is read.
                if (size > body_limit - body.size()) return refused{413, "request bodies are limited to 1 MB"};
                // "5", "hello", an empty line, "0" and an empty line pass through chunk_size,
                // chunk_data, chunk_end, chunk_size and trailer to done.
                reading.at = size ? part::chunk_data : part::trailer;
                reading.left = size;
                break;
            }
            case part::chunk_end:
                // The data must be followed directly by its line end; other bytes there mean the
                // stated size was too small.
                if (!text.empty()) return bad("a chunk is longer than its size");
                reading.at = part::chunk_size;
                break;
            default:  // a trailer line, passed over; the empty one ends the body
                if (text.empty()) reading.at = part::done;
                break;
        }
    }
    // May be less than was given: an unfinished line, or bytes after the end of the body, are left
    // to the caller.
    return used;
}

}  // namespace studio

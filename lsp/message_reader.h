// The framing of the Language Server Protocol: each message is a header of "Name: value" lines
// closed by an empty line, then as many bytes of JSON body as its Content-Length says. The
// reader takes bytes as they come and hands out whole bodies; a broken header is skipped and
// told, and the reading picks up again at the next header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct frame {
    std::string body;
    std::string broken;  // not empty: what was wrong with a message that was skipped
};

// A header longer than this is no header; a body longer than this is skipped unread.
constexpr std::size_t header_limit = 1 << 16;
constexpr std::size_t body_limit = std::size_t{1} << 30;

class message_reader {
public:
    // The frames that `bytes` complete, in order.
    std::vector<frame> feed(std::string_view bytes);

private:
    std::string pending_;       // bytes not yet handed out
    std::size_t body_size_ = 0;  // of the body being gathered, once its header is read
    bool in_body_ = false;
    std::size_t skipping_ = 0;  // bytes of a body too long to keep, still to be passed over
    bool lost_ = false;         // after a broken header: passing over bytes to the next one

    void read_header(std::vector<frame>& out, std::size_t header_end);
};

// A body with its header, as it goes out.
std::string framed(std::string_view body);

}  // namespace lsp

#include "files/terminal_text.h"

#include <cstdint>
#include <utility>

#include "files/shown_names.h"

namespace files {

namespace {

// The bytes a UTF-8 character that begins with `lead` takes; 0 when none begins so.
std::size_t utf8_length(std::uint8_t lead) {
    return lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
}

// Where a character that the end of `text` cuts short begins, or the size when none does.
std::size_t cut_character(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        return utf8_length(byte) > back ? text.size() - back : text.size();
    }
    return text.size();
}

void append_control(std::string& out, std::uint8_t byte) {
    if (byte >= 0x80) {
        out += "M-";
        byte = static_cast<std::uint8_t>(byte - 0x80);
    }
    out += '^';
    out += byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
}

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (const std::size_t length = printable_length(text.substr(at)); length > 0) {
            out.append(text.substr(at, length));
            at += length;
        } else if (byte == '\n' || byte == '\t') {
            out += static_cast<char>(byte);
            ++at;
        } else if (byte == 0xC2 && at + 1 < text.size() && static_cast<std::uint8_t>(text[at + 1]) >= 0x80 &&
                   static_cast<std::uint8_t>(text[at + 1]) < 0xA0) {
            append_control(out, static_cast<std::uint8_t>(text[at + 1]));  // a C1 control in UTF-8
            at += 2;
        } else if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            append_control(out, byte);
            ++at;
        } else {
            out += static_cast<char>(byte);  // no UTF-8, but no control either: the terminal shows a mark
            ++at;
        }
    }
    return out;
}

}  // namespace

std::string terminal_text::visible(std::string_view piece) {
    // What is held changes last: memory that runs out leaves the piece not taken at all.
    std::string text = held_;
    text.append(piece);
    const std::size_t cut = cut_character(text);
    std::string kept = text.substr(cut);
    text.resize(cut);
    std::string result = shown(text);
    held_ = std::move(kept);
    return result;
}

std::string terminal_text::rest() { return shown(std::exchange(held_, {})); }

terminal_buffer::int_type terminal_buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize terminal_buffer::xsputn(const char* s, std::streamsize n) {
    const std::string out = text_.visible({s, static_cast<std::size_t>(n)});
    return to_->sputn(out.data(), static_cast<std::streamsize>(out.size())) == static_cast<std::streamsize>(out.size()) ? n : 0;
}

int terminal_buffer::sync() { return to_->pubsync(); }

terminal_buffer::~terminal_buffer() {
    const std::string out = text_.rest();
    to_->sputn(out.data(), static_cast<std::streamsize>(out.size()));
    to_->pubsync();
}

}  // namespace files

/*
 * Turns a name into text that can go into a message, one character at a time. printable_length
 * does the deciding: it checks and measures the character at the front of what is left, and both
 * passes over a name step by its answer. The first pass only asks whether anything needs quoting,
 * and the second, made when something does, builds the quoted form. No state outlives a call.
 */
#include "files/shown_names.h"

#include <algorithm>
#include <cstdint>

namespace files {

namespace {

// An empty name passes, as the loop never runs: shown_name gives it back empty, quoted_name as ''.
bool plain(std::string_view name) {
    for (std::size_t k = 0; k < name.size();) {
        const std::size_t length = printable_length(name.substr(k));
        if (length == 0) return false;
        k += length;
    }
    return true;
}

constexpr std::string_view named_escapes = "\aa\bb\tt\nn\vv\ff\rr";  // each byte, then its letter

void append_escape(std::string& out, std::uint8_t byte) {
    out += '\\';
    for (std::size_t k = 0; k < named_escapes.size(); k += 2)
        if (static_cast<std::uint8_t>(named_escapes[k]) == byte) {
            out += named_escapes[k + 1];
            return;
        }
    // The top two bits, then three and three, so 0x1B comes out as 033 and 0xFF as 377.
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::size_t printable_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return lead >= 0x20 && lead < 0x7F ? 1 : 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up only values past U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || length > text.size()) return 0;
    // The mask leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for a length of 2, 3 or 4.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(k) & 0x3F);
    }
    // Indexed by length. Two bytes could start at 0x80, but 0xA0 keeps the C1 controls out too: C2
    // 9B decodes to 0x9B and is refused.
    constexpr char32_t shortest[] = {0, 0, 0xA0, 0x800, 0x10000};  // shorter is another form
    const bool printable = c >= shortest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && c != 0xFFFE &&
                           c != 0xFFFF;
    return printable ? length : 0;
}

std::string shown_name(std::string_view name) {
    if (plain(name)) return std::string(name);
    // Runs of printable characters in '…', of the others in $'…'; a quote stands alone as \'.
    enum class run { none, plain, escaped };
    std::string out;
    run open = run::none;
    // Closes the open run and starts another only on a change of kind, so neighbours share their
    // quotes: it's followed by a line end becomes 'it'\''s'$'\n'.
    const auto enter = [&](run r) {
        if (open == r) return;
        if (open != run::none) out += '\'';
        if (r != run::none) out += r == run::plain ? "'" : "$'";
        open = r;
    };
    for (std::size_t k = 0; k < name.size();) {
        const std::size_t length = printable_length(name.substr(k));
        // Tested before the length, since a quote is itself printable and would otherwise end the
        // run it stands in.
        if (name[k] == '\'') {
            enter(run::none);
            out += "\\'";
        } else if (length > 0) {
            enter(run::plain);
            out.append(name.substr(k, length));
        } else {
            enter(run::escaped);
            append_escape(out, static_cast<std::uint8_t>(name[k]));
        }
        // A byte that starts no printable character has length 0 and is stepped over alone, so the
        // loop always moves on and C2 9B is escaped as two bytes.
        k += std::max<std::size_t>(length, 1);
    }
    enter(run::none);
    return out;
}

std::string quoted_name(std::string_view name) {
    return plain(name) ? "'" + std::string(name) + "'" : shown_name(name);
}

}  // namespace files

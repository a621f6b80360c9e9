// Names as every program shows them in its messages: a name of printable characters as it is,
// any other quoted as GNU tools quote file names for a shell, so that no control byte or
// stray byte ever reaches a terminal raw ('mission'$'\033''x.b').
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace files {

// The length of the character at the start of `text` when it is printable: ASCII from space to
// '~', or a UTF-8 character from U+00A0 on (no surrogate, no U+FFFE or U+FFFF). 0 otherwise:
// a control byte, DEL, a C1 control, a byte that is not UTF-8.
std::size_t printable_length(std::string_view text);

// The name unchanged when every character is printable ASCII (spaces included) or printable
// UTF-8; otherwise in shell quoting, the characters that are not printable as $'\ooo' (or
// \a, \b, \t, \n, \v, \f, \r).
std::string shown_name(std::string_view name);

// For messages that put a name in single quotes: 'name', or the shell quoting as above, which
// brings its own.
std::string quoted_name(std::string_view name);

}  // namespace files

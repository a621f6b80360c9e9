// What the Windows sides of the seam (here and in files/) share for Windows' own calls: the
// programs hold names as UTF-8, the calls take UTF-16; the calls tell errors their own way,
// the programs' messages by errno.
#pragma once

#include <string>

namespace os {

std::wstring wide_name(const std::string& utf8);

// Sets errno from the calling thread's last Windows error (EIO for one without a match), and
// returns false, for a caller to return.
bool failed_with_last_error();

}  // namespace os

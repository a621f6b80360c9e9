// Names as the Windows side of the seam hands them to the system: the programs hold names as
// UTF-8, Windows' own calls take UTF-16.
#pragma once

#include <string>

namespace os {

std::wstring wide_name(const std::string& utf8);

}  // namespace os

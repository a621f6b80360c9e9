#include "system/wide_names.h"

#include <windows.h>

#include <algorithm>

namespace os {

// A UTF-8 name never takes more UTF-16 units than it has bytes.
std::wstring wide_name(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(std::max(length, 0)));
    return out;
}

}  // namespace os

/*
 * Fills a buffer from the system's preferred generator, one part after another.
 */
#include "system/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstddef>

namespace os {

std::error_code fill_random(std::span<unsigned char> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        // The length must fit a ULONG, so a part is at most 1 GiB: 2.5 GiB takes calls of 1, 1 and
        // 0.5.
        const auto part = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data() + done, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) return {static_cast<int>(status), std::system_category()};
        done += part;
    }
    return {};
}

}  // namespace os

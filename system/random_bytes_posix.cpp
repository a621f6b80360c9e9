/*
 * Fills a buffer from getrandom, going on after a short read or a signal until it is full or an
 * error ends it.
 */
#include "system/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

namespace os {

std::error_code fill_random(std::span<unsigned char> bytes) {
    for (std::size_t got = 0; got < bytes.size();) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) return {errno, std::generic_category()};
    }
    return {};
}

}  // namespace os

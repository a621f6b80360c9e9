// Bytes from the system's random source, for what must not be guessed.
#pragma once

#include <span>
#include <system_error>

namespace os {

// Fills `bytes` whole, waiting for the source to be ready if it must; the system's error when
// it cannot, the bytes then unspecified.
std::error_code fill_random(std::span<unsigned char> bytes);

}  // namespace os

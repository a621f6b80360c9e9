// What threads do alike on every system.
#include "system/threads.h"

namespace os {

small_thread& small_thread::operator=(small_thread&& other) noexcept {
    if (this == &other) return *this;
    join();
    running_ = std::exchange(other.running_, nullptr);
    return *this;
}

}  // namespace os

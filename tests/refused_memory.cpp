/*
 * Backs the global operator new and delete with malloc and free, so a single flag can turn each
 * allocation into a throw.
 */
#include "tests/refused_memory.h"

#include <cstdlib>
#include <new>

namespace test_memory {

std::atomic<bool> refused{false};

}  // namespace test_memory

#if TEST_MEMORY_CAN_REFUSE
void* operator new(std::size_t size) {
    if (test_memory::refused.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

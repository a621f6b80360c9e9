// Memory refused on demand, to show what must work without it: while `refused` is set, every
// operator new of the test program throws std::bad_alloc. The operators live in a file of their
// own, where no allocation of the test is seen beside them. ThreadSanitizer brings operators of
// its own, which cannot be replaced: there nothing is refused.
#pragma once

#include <atomic>

namespace test_memory {

#if defined(__SANITIZE_THREAD__)
#define TEST_MEMORY_CAN_REFUSE 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TEST_MEMORY_CAN_REFUSE 0
#endif
#endif
#ifndef TEST_MEMORY_CAN_REFUSE
#define TEST_MEMORY_CAN_REFUSE 1
#endif
constexpr bool can_refuse = TEST_MEMORY_CAN_REFUSE;

extern std::atomic<bool> refused;

}  // namespace test_memory

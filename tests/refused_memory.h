// Memory refused on demand, to show what must work without it: while `refused` is set, every
// operator new of the test program throws std::bad_alloc. The operators live in a file of their
// own, where no allocation of the test is seen beside them.
#pragma once

#include <atomic>

namespace test_memory {

extern std::atomic<bool> refused;

}  // namespace test_memory

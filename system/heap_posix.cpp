#include "system/heap.h"

#include <malloc.h>
#include <sys/resource.h>

namespace os {

void choose_heaps() {
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
}

void grow_heap_in_large_steps() { mallopt(M_TOP_PAD, 4 << 20); }

// A fixed threshold: glibc would otherwise raise it to the size of each large block freed, and
// keep the next ones in the heap.
void give_large_blocks_back() { mallopt(M_MMAP_THRESHOLD, 4 << 20); }

void give_back_free_memory() { malloc_trim(0); }

}  // namespace os

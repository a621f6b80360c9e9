#include "system/heap.h"

#include <malloc.h>
#include <sys/resource.h>

namespace os {
namespace {

bool address_space_limited() {
    rlimit space{};
    return getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY;
}

}  // namespace

void choose_heaps() {
    if (!address_space_limited()) return;
    mallopt(M_ARENA_MAX, 1);
    // glibc's own threshold, held: it would rise to the size of each large block freed, and a
    // reading done again after memory ran out would grow its large blocks in the heap, holes and all.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
}

void grow_heap_in_large_steps() {
    if (!address_space_limited()) mallopt(M_TOP_PAD, 4 << 20);
}

// A fixed threshold: glibc would otherwise raise it to the size of each large block freed, and
// keep the next ones in the heap.
void give_large_blocks_back() { mallopt(M_MMAP_THRESHOLD, 4 << 20); }

void give_back_free_memory() { malloc_trim(0); }

}  // namespace os

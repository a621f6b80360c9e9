#include "system/heap.h"

#include <malloc.h>

namespace os {

void share_one_heap() { mallopt(M_ARENA_MAX, 1); }

void grow_heap_in_large_steps() { mallopt(M_TOP_PAD, 4 << 20); }

}  // namespace os

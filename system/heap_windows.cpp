// The C runtime's heap on Windows is the system's own: one for every thread, committed in steps
// of its own choosing, and blocks of half a megabyte and more are mapped each on their own and
// given back as they are freed. Only giving back its free memory is asked for.
#include "system/heap.h"

#include <malloc.h>

namespace os {

void choose_heaps() {}

void grow_heap_in_large_steps() {}

void give_large_blocks_back() {}

void give_back_free_memory() { _heapmin(); }

}  // namespace os

// The C runtime's heap on Windows serves every thread from the system's own low-fragmentation
// heap and commits it in steps of its own choosing: nothing here needs setting.
#include "system/heap.h"

namespace os {

void choose_heaps() {}

void grow_heap_in_large_steps() {}

}  // namespace os

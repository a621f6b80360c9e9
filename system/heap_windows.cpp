// The C runtime's heap on Windows is already one for every thread, and the system commits it in
// steps of its own choosing: nothing here needs setting.
#include "system/heap.h"

namespace os {

void share_one_heap() {}

void grow_heap_in_large_steps() {}

}  // namespace os

// How the heap is laid out, set by a program's main before it starts any thread.
#pragma once

namespace os {

// From here on every thread allocates from the one heap: a heap of its own would reserve 64 MB
// of address space for each thread, and a thread denied one maps every allocation on its own.
void share_one_heap();

// The heap grows in large steps (4 MB at a time): threads that allocate much then seldom wait
// on one another for the system to map more of it.
void grow_heap_in_large_steps();

}  // namespace os

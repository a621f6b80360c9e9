// How the heap is laid out, set by a program's main before it starts any thread.
#pragma once

namespace os {

// Threads allocate from heaps of their own, so that they never wait on one another's lock, but
// under a limit on address space, where from here on every thread allocates from the one heap:
// a heap of its own reserves 64 MB of address space for each thread, and a thread denied one
// maps every allocation on its own. There blocks of 128 KB and more are mapped on their own,
// whatever was freed before.
void choose_heaps();

// The heap grows in large steps (4 MB at a time): threads that allocate much then seldom wait
// on one another for the system to map more of it. Not under a limit on address space: there a
// step the limit leaves no room for fails an allocation that fits, and where the steps fall
// depends on how the threads' allocations happened to interleave.
void grow_heap_in_large_steps();

// Blocks of 4 MB and more are mapped each on their own and given back as soon as they are freed,
// so that a program that runs long, making and dropping large texts, keeps the size of what it
// holds rather than of every gap those left in the heap.
void give_large_blocks_back();

// Gives the system back the memory the heaps hold free, in every thread's heap: what a large
// piece of work made and let go would else stay with the process.
void give_back_free_memory();

}  // namespace os

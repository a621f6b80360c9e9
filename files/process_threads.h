// What the threads of this process may use: the processors its affinity mask allows (which
// `taskset` and cgroup cpusets narrow), rather than how many the machine has, and little
// address space.
#pragma once

namespace files {

// At least 1.
unsigned usable_processors();

// From here on threads take little address space, so that under a limit on it they are never
// what runs out: every thread allocates from the one heap (a heap of its own would reserve 64 MB
// for each thread, and a thread denied one maps every allocation on its own), and a thread's
// stack is 256 KB, not the 8 MB the system gives (none of ours goes deep, and the stacks of
// ended threads stay mapped for threads to come). For a program's main, before it starts any
// thread.
void keep_threads_small();

}  // namespace files

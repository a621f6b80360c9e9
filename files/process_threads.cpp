#include "files/process_threads.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <thread>

namespace files {

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    // A mask wider than cpu_set_t (over 1024 processors): the machine's count will do.
    return std::max(1u, std::thread::hardware_concurrency());
}

void keep_threads_small() {
    constexpr std::size_t stack_size = 256 << 10;
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, stack_size) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

}  // namespace files

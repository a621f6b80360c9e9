/*
 * Counts the processors this process may run on, limits malloc's arenas under an address space
 * limit, and runs work on threads whose stacks it maps itself. The constructor maps a stack and
 * starts the thread; join() waits and unmaps it. A non-null stack_ marks a thread still to be
 * joined.
 */
#include "files/process_threads.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>

namespace files {
namespace {

constexpr std::size_t stack_size = 256 << 10;

std::size_t guard_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

extern "C" void* run_work(void* work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    (*owned)();
    return nullptr;
}

}  // namespace

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    // A mask wider than cpu_set_t (over 1024 processors): the machine's count will do.
    return std::max(1u, std::thread::hardware_concurrency());
}

// A limit that cannot be read counts as one; with no limit, malloc keeps its usual arenas.
void choose_heaps() {
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
}

small_thread::small_thread(std::unique_ptr<std::function<void()>> work) {
    const std::size_t guard = guard_size();
    // The guard lies at the low end, towards which the stack grows: with 4 KB pages, 260 KB are
    // mapped and the upper 256 KB are the stack.
    void* const stack = mmap(nullptr, guard + stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) throw std::bad_alloc();
    pthread_attr_t attributes;
    int error = mprotect(stack, guard, PROT_NONE) == 0 ? 0 : errno;  // an overflow faults, never writes past
    if (error == 0) error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstack(&attributes, static_cast<char*>(stack) + guard, stack_size);
        if (error == 0) error = pthread_create(&id_, &attributes, run_work, work.get());
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        munmap(stack, guard + stack_size);
        throw std::system_error(error, std::generic_category(), "a thread");
    }
    // The thread may already have deleted the work, so the pointer is only let go, not followed;
    // on a throw above, it still frees the work.
    work.release();  // the thread owns it now
    stack_ = stack;
}

small_thread& small_thread::operator=(small_thread&& other) noexcept {
    if (this == &other) return *this;
    // Waits for the thread held so far, whose stack would otherwise be lost.
    join();
    id_ = other.id_;
    stack_ = std::exchange(other.stack_, nullptr);
    return *this;
}

void small_thread::join() noexcept {
    if (!stack_) return;
    pthread_join(id_, nullptr);
    // Only after the join, since the thread runs on this memory until it ends.
    munmap(stack_, guard_size() + stack_size);
    stack_ = nullptr;
}

}  // namespace files

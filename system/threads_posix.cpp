/*
 * Counts the processors this process may run on, and runs work on threads whose stacks it maps
 * itself. The constructor maps a stack with a guard page below it, starts the thread there and
 * hands it the work. join() waits first and unmaps after, since the thread stands on that stack
 * until it ends.
 */
#include "system/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>

namespace os {
namespace {

constexpr std::size_t stack_size = 256 << 10;

std::size_t guard_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

extern "C" void* run_work(void* work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    (*owned)();
    return nullptr;
}

}  // namespace

struct small_thread::running {
    pthread_t id{};
    void* stack = nullptr;  // with its guard page below
};

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    // A mask wider than cpu_set_t (over 1024 processors): the machine's count will do.
    return std::max(1u, std::thread::hardware_concurrency());
}

small_thread::small_thread(std::unique_ptr<std::function<void()>> work) {
    // Allocated before the thread starts: a throw after pthread_create would leave a running
    // thread that nobody joins.
    auto started = std::make_unique<running>();
    const std::size_t guard = guard_size();
    void* const stack = mmap(nullptr, guard + stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) throw std::bad_alloc();
    pthread_attr_t attributes;
    int error = mprotect(stack, guard, PROT_NONE) == 0 ? 0 : errno;  // an overflow faults, never writes past
    if (error == 0) error = pthread_attr_init(&attributes);
    if (error == 0) {
        // The attribute takes the lowest usable address, just above the guard, towards which the
        // stack grows.
        error = pthread_attr_setstack(&attributes, static_cast<char*>(stack) + guard, stack_size);
        // The work goes as a plain pointer that `work` still owns, so a refused start frees it
        // here.
        if (error == 0) error = pthread_create(&started->id, &attributes, run_work, work.get());
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        munmap(stack, guard + stack_size);
        throw std::system_error(error, std::generic_category(), "a thread");
    }
    work.release();  // the thread owns it now
    started->stack = stack;
    running_ = started.release();
}

void small_thread::join() noexcept {
    if (!running_) return;
    pthread_join(running_->id, nullptr);
    munmap(running_->stack, guard_size() + stack_size);
    delete std::exchange(running_, nullptr);
}

}  // namespace os

// What the threads of this process may use: the processors its affinity mask allows (which
// `taskset` and cgroup cpusets narrow), rather than how many the machine has, and little
// address space.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace os {

// At least 1.
unsigned usable_processors();

// A thread on a stack of 256 KB of its own, which goes when the thread is joined: the system
// gives a thread 8 MB and keeps the stacks of ended threads for threads to come, which under a
// limit on address space is what runs out. Joined when destroyed, as std::jthread is. Starting
// one throws std::system_error when the system refuses a thread, std::bad_alloc when memory
// runs out; what the thread runs must not throw.
class small_thread {
public:
    small_thread() = default;
    template <typename work_fn>
    explicit small_thread(work_fn&& work) : small_thread(std::make_unique<std::function<void()>>(std::forward<work_fn>(work))) {}
    small_thread(small_thread&& other) noexcept { *this = std::move(other); }
    small_thread& operator=(small_thread&& other) noexcept;
    ~small_thread() { join(); }

    bool joinable() const { return running_ != nullptr; }
    void join() noexcept;

private:
    struct running;  // the system's thread and its stack
    explicit small_thread(std::unique_ptr<std::function<void()>> work);

    running* running_ = nullptr;  // null when no thread runs
};

}  // namespace os

// Work shared out over a few threads, its results taken in order on the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "system/threads.h"

namespace debrief {

// How a large input's work is shared out: in parts of about `part_bytes` bytes of source, made
// on `threads` threads besides the calling one (none: everything on the calling thread).
struct work_sharing {
    unsigned threads = 0;
    std::size_t part_bytes = 1 << 16;
};

// Threads for an input of `bytes`: none for a small one, where starting threads costs more than
// they save, else as many as the processors this process may run on, up to a few.
work_sharing sharing_for(std::size_t bytes);

// Makes items 0 to count - 1 with `make(i)` and hands each to `take` on the calling thread, in
// order, with at most `ahead` items (1 when 0) made and not yet taken. Whatever `make` or
// `take` throws stops the work and comes out of here once every thread has ended, but for
// memory that runs out in `make` on a thread or in `take` (which must then have taken nothing):
// the threads and what they made go, the item whose take failed is taken again, and the items
// not yet taken are made here, as without threads.
template <typename make_fn, typename take_fn>
void make_in_order(std::size_t count, unsigned threads, std::size_t ahead, make_fn&& make, take_fn&& take) {
    using item = std::invoke_result_t<make_fn&, std::size_t>;
    std::size_t taken = 0;
    const auto alone = [&] {
        for (std::size_t i = taken; i < count; ++i) {
            item made = make(i);
            take(made);
        }
    };
    if (threads == 0 || count <= 1) return alone();
    if (ahead == 0) ahead = 1;
    std::mutex guard;
    std::condition_variable made_one, taken_one;
    std::vector<std::optional<item>> ring(ahead);  // item i waits in slot i % ahead
    std::size_t next = 0;
    // Who sleeps, so that a thread wakes only the one that waits for what it did.
    std::size_t waiting_makers = 0;
    bool taker_waits = false;
    std::exception_ptr failure, taking_failed;
    bool out_of_memory_making = false;
    std::optional<item> take_again;  // taken when memory ran out, taken again alone
    const auto fail = [&](std::exception_ptr error) {
        if (!failure) failure = error;
        made_one.notify_all();
        taken_one.notify_all();
    };
    const auto work = [&] {
        std::unique_lock lock(guard);
        for (;;) {
            while (!failure && next < count && next >= taken + ahead) {
                ++waiting_makers;
                taken_one.wait(lock);
                --waiting_makers;
            }
            if (failure || next == count) return;
            const std::size_t i = next++;
            lock.unlock();
            std::optional<item> made;
            std::exception_ptr error;
            bool memory = false;
            try {
                made.emplace(make(i));
            } catch (const std::bad_alloc&) {
                error = std::current_exception();
                memory = true;
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error) {
                if (!failure) out_of_memory_making = memory;
                return fail(error);
            }
            ring[i % ahead] = std::move(made);
            if (taker_waits && i == taken) made_one.notify_one();
        }
    };
    {
        std::vector<os::small_thread> pool;
        // Threads the system does not give (or memory does not allow) leave the work to those it
        // gave, or to this one.
        try {
            pool.reserve(threads);
            while (pool.size() < threads) pool.emplace_back(work);
        } catch (...) {
        }
        if (pool.empty()) return alone();
        try {
            for (std::size_t i = 0; i < count; ++i) {
                std::optional<item> got;
                {
                    std::unique_lock lock(guard);
                    while (!failure && !ring[i % ahead]) {
                        taker_waits = true;
                        made_one.wait(lock);
                        taker_waits = false;
                    }
                    if (failure) break;
                    got = std::move(ring[i % ahead]);
                    ring[i % ahead].reset();
                    ++taken;
                    if (waiting_makers > 0) taken_one.notify_one();
                }
                try {
                    take(*got);
                } catch (const std::bad_alloc&) {
                    take_again = std::move(got);
                    throw;
                }
            }
            // Makers that wait for room once every item is claimed end now.
            const std::lock_guard lock(guard);
            taken_one.notify_all();
        } catch (...) {
            const std::lock_guard lock(guard);
            if (!take_again) taking_failed = std::current_exception();
            fail(std::current_exception());
        }
    }  // every thread joins here
    if (taking_failed) std::rethrow_exception(taking_failed);
    if (out_of_memory_making || take_again) {
        ring = {};
        if (take_again) take(*take_again);
        return alone();
    }
    if (failure) std::rethrow_exception(failure);
}

// Runs work(0) to work(count - 1), each once, on `threads` threads besides this one, in any
// order; each must touch only what is its own. As make_in_order, memory that runs out on a
// thread has what was not yet done done here.
template <typename work_fn>
void run_apart(std::size_t count, unsigned threads, work_fn&& work) {
    make_in_order(
        count, threads, count,
        [&](std::size_t i) {
            work(i);
            return true;
        },
        [](bool) {});
}

}  // namespace debrief

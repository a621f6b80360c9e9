#include "system/threads.h"

#include <process.h>
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <system_error>
#include <thread>

namespace os {
namespace {

// Reserved, not committed: the thread's stack takes memory only as it grows into it.
constexpr std::size_t stack_size = 256 << 10;

unsigned __stdcall run_work(void* work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    (*owned)();
    return 0;
}

}  // namespace

struct small_thread::running {
    HANDLE thread = nullptr;
};

unsigned usable_processors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    // A process over several processor groups has no single mask: the machine's count will do.
    return std::max(1u, std::thread::hardware_concurrency());
}

small_thread::small_thread(std::unique_ptr<std::function<void()>> work) {
    auto started = std::make_unique<running>();
    // Through the C runtime, which then sets up and ends what it keeps for each thread.
    started->thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, stack_size, run_work, work.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (started->thread == nullptr) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) throw std::bad_alloc();
        throw std::system_error(static_cast<int>(error), std::system_category(), "a thread");
    }
    work.release();  // the thread owns it now
    running_ = started.release();
}

void small_thread::join() noexcept {
    if (!running_) return;
    WaitForSingleObject(running_->thread, INFINITE);
    CloseHandle(running_->thread);
    delete std::exchange(running_, nullptr);
}

}  // namespace os

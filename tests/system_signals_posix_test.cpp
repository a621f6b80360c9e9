// The requests to end as POSIX systems send them, as signals, and pipes whose reader is gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "system/signals.h"

namespace {

// A request comes from outside, to the process as a whole; the taker alone takes it, whichever
// threads run beside it, and the process lives on.
TEST(end_requests, ARequestIsTakenOnceByItsOwnThread) {
    for (const int request : {SIGTERM, SIGINT}) {
        std::atomic<int> acted = 0;
        std::thread::id acted_on;
        {
            os::end_requests ending;
            std::atomic<bool> done = false;
            std::thread beside([&] {
                while (!done) std::this_thread::yield();
            });
            ending.on_request([&] { acted_on = std::this_thread::get_id(), ++acted; });
            ASSERT_EQ(::kill(::getpid(), request), 0);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (acted == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
            done = true;
            beside.join();
            ending.finish();
        }
        EXPECT_EQ(acted, 1);
        EXPECT_NE(acted_on, std::this_thread::get_id());
    }
}

TEST(ignore_broken_pipes, AWriteToAPipeWithoutReaderFails) {
    os::ignore_broken_pipes();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

}  // namespace

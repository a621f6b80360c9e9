// The seam to the operating system, met as its callers meet it: threads, random bytes, saves
// seen by the watcher, the requests to end (those that come as signals, and pipes whose reader
// is gone, in system_signals_posix_test.cpp) and connections on the loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "system/file_watch.h"
#include "system/random_bytes.h"
#include "system/signals.h"
#include "system/sockets.h"
#include "system/threads.h"

namespace {

namespace fs = std::filesystem;

TEST(small_thread, RunsItsWorkElsewhereAndIsJoinedOnceWhereverItEnds) {
    std::atomic<int> runs = 0;
    std::thread::id ran_on;
    {
        // The id is a plain variable written on the other thread. Reading it further down is sound
        // only because the move assignment has joined that thread by then.
        os::small_thread first([&] { ran_on = std::this_thread::get_id(), ++runs; });
        EXPECT_TRUE(first.joinable());
        os::small_thread second(std::move(first));
        EXPECT_FALSE(first.joinable());
        second = os::small_thread([&] { ++runs; });  // joins the one it held first
        EXPECT_NE(ran_on, std::this_thread::get_id());
        // At least one rather than exactly one: the second work may already have run by now, and
        // only its join below makes the count certain.
        EXPECT_GE(runs, 1) << "the first work ends before the second replaces it";
        second.join();
        EXPECT_EQ(runs, 2);
        EXPECT_FALSE(second.joinable());
        second.join();  // twice is nothing
    }
    // Both objects have been destroyed by now, one moved from and one already joined, and neither
    // ran its work again.
    EXPECT_EQ(runs, 2);
}

TEST(small_thread, ManyInTurnEachLeaveNothingBehind) {
    std::atomic<long> sum = 0;
    std::vector<os::small_thread> threads;
    for (int round = 0; round < 50; ++round) {
        // Destroying the threads joins them, so each round starts with the eight of the round
        // before ended. The clear after the loop does the same for the last round, without which
        // the sum could be read too early.
        threads.clear();
        // k is captured by value, since the loop changes it while the threads run.
        for (int k = 0; k < 8; ++k) threads.emplace_back([&sum, k] { sum += k; });
    }
    threads.clear();
    // One round adds 0 + 1 + ... + 7 = 28, so fifty rounds make 1400.
    EXPECT_EQ(sum, 50 * 28);
}

TEST(fill_random, FillsEveryByteAndNeverTheSameTwice) {
    std::vector<unsigned char> large(1 << 20), again(large.size());
    ASSERT_FALSE(os::fill_random(large));
    ASSERT_FALSE(os::fill_random(again));
    EXPECT_NE(large, again);
    // Its end as well as its start: a source read in pieces fills them all.
    const auto tail = std::span(large).last(64);
    EXPECT_TRUE(std::any_of(tail.begin(), tail.end(), [](unsigned char b) { return b != 0; }));
    // 1,048,576 bytes over 256 values give about 4096 of each, so a value that never turns up
    // cannot reasonably be chance.
    std::array<bool, 256> seen{};
    for (const unsigned char b : large) seen[b] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

class file_watch_test : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("briefing-watch-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        save("mission.b", "first\n");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // The stream is a temporary, closed at the end of the statement, so the whole text is handed
    // over before this returns.
    void save(const std::string& name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }

    fs::path folder;
};

// The limit bounds a wait that would otherwise end the test by its timeout.
constexpr double seconds_for_a_save = 10;

TEST_F(file_watch_test, SeesASaveInPlaceAndOneByRenaming) {
    os::file_watch watch(path("mission.b"));
    save("mission.b", "second, longer\n");
    EXPECT_TRUE(watch.wait(seconds_for_a_save));
    save("mission.b.new", "third, by rename\n");
    // The rename puts a different file under the watched name, so a watch tied to the first file
    // alone would miss it.
    fs::rename(path("mission.b.new"), path("mission.b"));
    EXPECT_TRUE(watch.wait(seconds_for_a_save));
}

TEST_F(file_watch_test, TellsNothingOfOtherFilesOrOfTimePassing) {
    os::file_watch watch(path("mission.b"));
    EXPECT_FALSE(watch.wait(0.2));
    save("other.b", "another file in the folder\n");
    EXPECT_FALSE(watch.wait(0.3));
    // A save that is seen shows that the two quiet waits above did not come from a watch that
    // tells nothing at all.
    save("mission.b", "at last, this one\n");
    EXPECT_TRUE(watch.wait(seconds_for_a_save));
}

TEST(end_requests, FinishingWithoutARequestActsOnce) {
    std::atomic<int> acted = 0;
    {
        os::end_requests ending;
        ending.on_request([&] { ++acted; });
        ending.finish();
        // Checked before the scope ends: the action has run by the time finish returns. The check
        // after the scope shows that destruction does not run it again.
        EXPECT_EQ(acted, 1);
    }
    EXPECT_EQ(acted, 1);
}

TEST(sockets, ALoopbackConnectionIsTakenReadWrittenAndSeenClosedWithoutBlocking) {
    std::error_code error;
    // Port 0 lets the system choose a free port, and the one chosen is read back from l.port.
    const os::listening l = os::listen_on_loopback(0, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_GT(l.port, 0);
    // Starts as true so that the check below proves the call clears it.
    bool out_of_handles = true;
    EXPECT_EQ(os::accept_connection(l.handle, out_of_handles), os::no_socket) << "none waits yet";
    EXPECT_FALSE(out_of_handles);

    const os::socket_handle client = os::connect_on_loopback(l.port, error);
    ASSERT_NE(client, os::no_socket) << error.message();
    // False for a failed wait as well as for five seconds without anything to read.
    const auto ready = [](os::socket_handle s) {
        std::array<os::waiting, 1> on{{{s, true}}};
        return !os::wait_for(on, std::chrono::milliseconds(5000)) && on[0].readable;
    };
    ASSERT_TRUE(ready(l.handle));
    const os::socket_handle taken = os::accept_connection(l.handle, out_of_handles);
    ASSERT_NE(taken, os::no_socket);

    std::array<char, 16> got{};
    EXPECT_TRUE(os::receive(taken, got).would_block);
    EXPECT_EQ(os::send_some(client, "ping").bytes, 4u);
    ASSERT_TRUE(ready(taken));
    const os::moved read = os::receive(taken, got);
    EXPECT_EQ(std::string(got.data(), read.bytes), "ping");
    EXPECT_EQ(os::send_some(taken, "pong").bytes, 4u);
    ASSERT_TRUE(ready(client));
    EXPECT_EQ(std::string(got.data(), os::receive(client, got).bytes), "pong");

    os::close_socket(client);
    ASSERT_TRUE(ready(taken)) << "a closed end is told as readable";
    EXPECT_TRUE(os::receive(taken, got).over);
    // Writes to it fail, and never end the process as a broken pipe would.
    EXPECT_TRUE(os::send_some(taken, "gone").over || os::send_some(taken, "gone").over);
    os::close_socket(taken);

    // The first listener is still open and holds the port, so this second one must fail. It is
    // closed only afterwards.
    os::listen_on_loopback(l.port, error);
    EXPECT_EQ(error, std::errc::address_in_use);
    os::close_socket(l.handle);
}

TEST(sockets, AWakerEndsAWaitFromAnotherThread) {
    os::waker w;
    std::array<os::waiting, 1> on{{{w.handle(), true}}};
    ASSERT_FALSE(os::wait_for(on, std::chrono::milliseconds(0)));
    EXPECT_FALSE(on[0].readable);
    std::thread other([&] { w.wake(); });
    // Running out of time is no error either, as the wait of 0 ms above shows, so only the
    // readable flag below tells a wake from a time-out. The wake may also come before this wait
    // begins.
    ASSERT_FALSE(os::wait_for(on, std::chrono::milliseconds(10000)));
    other.join();
    EXPECT_TRUE(on[0].readable);
    w.drained();
    ASSERT_FALSE(os::wait_for(on, std::chrono::milliseconds(0)));
    EXPECT_FALSE(on[0].readable) << "drained, it is quiet again";
}

}  // namespace

// Bytes written to a descriptor on a thread of their own, a block at a time, so that whoever
// makes them goes on meanwhile; on a third, the disk is told to start on each megabyte once it
// is written, so that a sync at the end has little left to wait for. Only a few blocks wait at once, so memory
// stays small, and bytes that never fill a block are written without a thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "system/threads.h"

namespace files {

class background_writer {
public:
    explicit background_writer(int fd) : fd_(fd) {}
    // Waits for what was handed over and writes the rest; finish() first, to hear how it went.
    // Never throws.
    ~background_writer();
    background_writer(const background_writer&) = delete;
    background_writer& operator=(const background_writer&) = delete;

    // Memory that runs out throws std::bad_alloc before any of the bytes is taken.
    void write(std::string_view bytes);
    // Every byte written; the errno of the first failure, or 0. Nothing is written after it.
    int finish();

private:
    static constexpr std::size_t block_size = 256 << 10;
    static constexpr std::size_t blocks_waiting = 2;

    void make_every_block();
    void hand_over();
    void run();
    void tell_the_disk();
    int put(std::string_view block);  // on the writing thread, or on the caller's without one

    int fd_;
    std::string filling_;
    os::small_thread thread_, flusher_;  // started when the first block is full
    std::mutex mutex_;
    std::condition_variable changed_;
    // Fixed rings, so that handing a block over never asks for memory (nor fails for want of it,
    // in the destructor least of all).
    std::array<std::string, blocks_waiting> full_;
    std::size_t first_full_ = 0, full_count_ = 0;
    std::array<std::string, blocks_waiting + 1> spare_;  // each block written and not yet reused
    std::size_t spare_count_ = 0;
    bool every_block_made_ = false;
    bool closing_ = false;
    int error_ = 0;
    std::size_t written_ = 0, sent_ = 0;  // bytes written, and those the disk was told of
    bool written_all_ = false;
};

}  // namespace files

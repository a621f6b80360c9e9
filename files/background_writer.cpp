#include "files/background_writer.h"

#include <fcntl.h>

#include <cerrno>

#include "files/whole_files.h"

namespace files {

background_writer::~background_writer() { finish(); }

void background_writer::write(std::string_view bytes) {
    if (filling_.capacity() < block_size) filling_.reserve(block_size);
    if (filling_.size() + bytes.size() >= block_size) make_every_block();
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), block_size - filling_.size());
        filling_.append(bytes.substr(0, part));
        bytes.remove_prefix(part);
        if (filling_.size() == block_size) hand_over();
    }
}

// Before the first block is handed over: every block there can be at once (one filling, those
// waiting, the one being written) is had then, so that a spare always takes the place of a block
// handed over and a write asks for memory only before it takes anything.
void background_writer::make_every_block() {
    if (every_block_made_) return;
    std::array<std::string, blocks_waiting + 1> made;
    for (std::string& block : made) block.reserve(block_size);
    const std::lock_guard lock(mutex_);
    for (std::string& block : made) spare_[spare_count_++] = std::move(block);
    every_block_made_ = true;
}

void background_writer::hand_over() {
    if (!thread_.joinable()) {
        try {
            thread_ = os::small_thread([this] { run(); });
        } catch (...) {
            // No thread to be had: the block is written here and now.
            if (error_ == 0) error_ = put(filling_);
            filling_.clear();
            return;
        }
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return full_count_ < blocks_waiting; });
    full_[(first_full_ + full_count_++) % blocks_waiting] = std::move(filling_);
    filling_.clear();
    if (spare_count_ > 0) {
        filling_ = std::move(spare_[--spare_count_]);
        filling_.clear();
    }
    changed_.notify_all();
}

void background_writer::run() {
#ifdef SYNC_FILE_RANGE_WRITE
    try {
        flusher_ = os::small_thread([this] { tell_the_disk(); });
    } catch (...) {
        // The sync at the end waits for it all, then.
    }
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return full_count_ > 0 || closing_; });
        if (full_count_ == 0) {
            written_all_ = true;
            changed_.notify_all();
            lock.unlock();
            if (flusher_.joinable()) flusher_.join();
            return;
        }
        std::string block = std::move(full_[first_full_]);
        first_full_ = (first_full_ + 1) % blocks_waiting;
        --full_count_;
        const bool failed_before = error_ != 0;
        lock.unlock();
        const int error = failed_before ? 0 : put(block);
        lock.lock();
        if (error_ == 0) error_ = error;
        if (error == 0 && !failed_before) written_ += block.size();
        if (spare_count_ < spare_.size()) spare_[spare_count_++] = std::move(block);
        changed_.notify_all();
    }
}

// A second call, as from the destructor, finds no thread and nothing gathered, and returns the
// error kept.
int background_writer::finish() {
    if (thread_.joinable()) {
        if (!filling_.empty()) hand_over();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    } else if (!filling_.empty() && error_ == 0) {
        error_ = put(filling_);
    }
    filling_.clear();
    return error_;
}

int background_writer::put(std::string_view block) { return write_all(fd_, block) ? 0 : errno; }

void background_writer::tell_the_disk() {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr std::size_t step = 1 << 20;
    std::unique_lock lock(mutex_);
    for (;;) {
        // sent_ never passes written_, so the difference cannot wrap.
        changed_.wait(lock, [this] { return written_ - sent_ >= step || written_all_; });
        if (written_all_) return;
        const std::size_t from = sent_, to = written_;
        sent_ = to;
        lock.unlock();
        // Only a hint to start: the sync at the end is what makes the file durable.
        sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
#endif
}

}  // namespace files

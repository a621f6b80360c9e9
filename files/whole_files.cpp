// What whole-file reading and writing does alike on every system; whole_files_posix.cpp and
// whole_files_windows.cpp hold what each system does its own way.
#include "files/whole_files.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "files/replace_holding.h"
#include "files/shown_names.h"

namespace files {

// The members' default values come first, so the release() in the assignment finds nothing to let
// go of.
file_bytes::file_bytes(file_bytes&& other) noexcept { *this = std::move(other); }

file_bytes& file_bytes::operator=(file_bytes&& other) noexcept {
    if (this == &other) return *this;
    release();
    // mapped_ is taken first because it decides where data_ comes from: a mapping hands over its
    // address, while bytes read into memory are found again through the vector just moved. The
    // other object ends up empty and unmapped, so its destructor cannot unmap what now belongs
    // here.
    mapped_ = std::exchange(other.mapped_, false);
    size_ = std::exchange(other.size_, 0);
    read_ = std::move(other.read_);
    data_ = mapped_ ? std::exchange(other.data_, nullptr) : read_.data();
    other.data_ = nullptr;
    return *this;
}

file_bytes::~file_bytes() { release(); }

void file_bytes::release_before(std::size_t count) const { release_range(0, count); }

// A read that fails returns at once with its own errno; only a file that moved is tried again,
// from the start. The 39 waits of 25 ms come to 975 ms, besides the reads themselves.
std::optional<file_bytes> read_settled_file(const std::string& path) {
    constexpr int tries = 40;  // ... a second or so, for a save to end
    constexpr auto wait = std::chrono::milliseconds(25);
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(wait);
        bool held_still = false;
        auto file = read_into_memory(path, held_still);
        if (!file || held_still) return file;
    }
    errno = EAGAIN;
    return std::nullopt;
}

new_file::~new_file() { abandon(); }

void new_file::write(std::string_view bytes) {
    // Without a writer, as when the file could not be created, the bytes are dropped and finish()
    // gives the error.
    if (out_) out_->write(bytes);
}

// A file that replaces moves over the old one while it holds what it should; another takes a
// name that nothing stands at.
write_result new_file::named_at_last() {
    if (mode_ == replacing::a_regular_file) {
        const replaced moved = move_over_holding(temporary_, path_, expected_);
        // Saved before abandon(), whose closing and unlinking may change errno.
        const int error = errno;
        // abandon() removes whatever temporary_ names, so the name is forgotten once the file has
        // moved away from it. After a failure or a changed file it stays, and the new file is
        // removed.
        if (moved == replaced::done) temporary_.clear();
        found_changed_ = moved == replaced::changed;
        abandon();
        if (moved == replaced::done) return {write_status::done, 0};
        // A changed file is told as cannot_create with EAGAIN, whatever errno held;
        // found_changed() tells it apart for the caller.
        return {error == EEXIST && !found_changed_ ? write_status::exists : write_status::cannot_create,
                found_changed_ ? EAGAIN : error};
    }
    // Comes before abandon(), because an unnamed file is linked through its descriptor, which must
    // still be open.
    const bool named = name_new();
    const int error = named ? 0 : errno;
    if (named) temporary_.clear();
    abandon();
    if (named) return {write_status::done, 0};
    return {error == EEXIST ? write_status::exists : write_status::cannot_create, error};
}

write_result write_new_file(const std::string& path, std::string_view bytes) {
    new_file file(path);
    file.write(bytes);
    return file.finish();
}

std::optional<std::string> write_failure(const write_result& result, const std::string& path) {
    switch (result.status) {
        case write_status::done: return std::nullopt;
        case write_status::exists: return shown_name(path) + " already exists";
        case write_status::cannot_create:
            return "cannot create a file beside " + shown_name(path) + ": " + error_text(result.error);
        case write_status::cannot_write: return "cannot write " + shown_name(path) + ": " + error_text(result.error);
        case write_status::read_only: return shown_name(path) + " is read-only; nothing was written";
    }
    // Reached only by a status that is none of the enumerators.
    return std::nullopt;
}

// No expected bytes are set, so a regular file at the path is replaced whatever it holds, and
// attributes that could not be taken do not stop it.
write_result write_replacing_file(const std::string& path, std::string_view bytes) {
    new_file file(path, replacing::a_regular_file);
    file.write(bytes);
    return file.finish();
}

}  // namespace files

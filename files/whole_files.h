// Whole files in and out, for the programs' shells: a file is read at once, and a new file
// appears whole at its path or not at all, never replacing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/background_writer.h"

namespace files {

// Every byte of a file, mapped into memory where the file allows, else read into it. The
// bytes stay valid for as long as the object lives.
class file_bytes {
public:
    file_bytes() = default;
    file_bytes(file_bytes&& other) noexcept;
    file_bytes& operator=(file_bytes&& other) noexcept;
    ~file_bytes();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    // The first `count` bytes will not be read again soon: a mapping lets their memory go (they
    // read the same if they are read after all).
    void release_before(std::size_t count) const;
    // The same for the bytes from `from` up to `to`; it may be called from several threads.
    void release_range(std::size_t from, std::size_t to) const;

private:
    friend std::optional<file_bytes> read_whole_file(const std::string& path, bool regular_only);
    friend std::optional<file_bytes> read_into_memory(const std::string& path, bool& held_still);
    void release();

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::uint8_t> read_;  // the bytes when they could not be mapped
};

// The file's bytes; nullopt (errno set) when it cannot be opened or read. With `regular_only`
// anything but a regular file (a directory, a pipe, a device) counts as a file that cannot be
// opened, and opening one never waits.
std::optional<file_bytes> read_whole_file(const std::string& path, bool regular_only = false);

// The bytes of a regular file that another program may be saving in place while it is read (an
// editor that truncates it and writes it again): read into memory, never mapped, since a mapping
// of a file cut short raises SIGBUS; and read again after a short wait while its size or time
// moves during the read or the read comes up short. nullopt with errno EAGAIN when it still moves
// after some tries (the save has not settled), else as read_whole_file with `regular_only`.
std::optional<file_bytes> read_settled_file(const std::string& path);
// Each system's side of it: one read of a regular file into memory, and whether the file held
// still meanwhile (its size and time as before, and as many bytes read as it then holds).
std::optional<file_bytes> read_into_memory(const std::string& path, bool& held_still);

// Writes every byte to an open descriptor, going on after interruptions.
bool write_all(int fd, std::string_view bytes);

// A fresh hidden name in the folder of `path`, `prefix` and six letters or digits.
std::string temporary_beside(const std::string& path, const char* prefix = ".new-");

// Anything standing at the path counts: unreadable files and dangling links too.
bool entry_exists(const std::string& path);

enum class write_status { done, exists, cannot_create, cannot_write, read_only };
struct write_result {
    write_status status;
    int error;  // errno of the failure, 0 when done
};

// A file being written that appears at its path only when finished, and never replaces what
// stands there. Where the file system allows it is written without a name and named at the
// end, so a kill leaves nothing behind; elsewhere it is written under a temporary name beside
// the path, which a failure removes. Destroyed unfinished, it leaves nothing.
// Asked to replace, it is written the same way, given a temporary name once whole, and moved
// over what stands at the path, which may only be a regular file (or nothing; `exists`
// otherwise), taking its owner, mode and attributes where it may: a failure or a kill leaves
// the old file or the new one, whole.
enum class replacing { nothing, a_regular_file };
// How a new file that replaces nothing gets its name: written unnamed where it can be, else
// moved from its temporary name by a rename that never replaces, else by a hard link (for a
// file system without such a rename). Tests choose the later ways to reach them.
enum class naming { unnamed_first, temporary_name, hard_link };

class new_file {
public:
    explicit new_file(const std::string& path, replacing mode = replacing::nothing,
                      naming how = naming::unnamed_first);
    ~new_file();
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;

    // Whether the file could be created; when not, finish() tells why.
    bool created() const { return fd_ >= 0; }
    // Appends the bytes; after a failure nothing more is written and finish() reports it.
    void write(std::string_view bytes);
    // Replaces the file at the path only while it still holds `bytes` (which must outlive
    // finish()), looked at once the new file has moved over it, in the same step as far as any
    // other program can tell; when the file held anything else, it is put back as it was and
    // the new file goes. Such a new file must take all the old one has beside its bytes, or
    // nothing is moved (attributes_kept() says so).
    void replace_only_holding(std::string_view bytes) { expected_ = bytes; }
    // Syncs the bytes and gives the file its name.
    write_result finish();
    // The file at the path held other bytes than replace_only_holding named: nothing was moved.
    bool found_changed() const { return found_changed_; }
    // The new file took all the replaced one has beside its bytes: owner, mode, attributes.
    bool attributes_kept() const { return attributes_kept_; }

private:
    void abandon();
    write_result named_at_last();  // the finished file given its name
    bool name_new();               // a file that replaces nothing: the system's own steps
    bool name_unnamed(const std::string& name) const;
    bool name_temporarily();

    std::string path_;
    replacing mode_;
    naming naming_;
    std::string temporary_;  // empty when the file has no name yet
    int fd_ = -1;
    int error_ = 0;
    bool failed_ = false;
    std::optional<std::string_view> expected_;
    bool found_changed_ = false;
    bool attributes_kept_ = true;
    std::optional<background_writer> out_;  // while the file is open
};

// A new file of these bytes at `path`, as new_file writes it.
write_result write_new_file(const std::string& path, std::string_view bytes);

// What the errno of a failed file operation says, in words (on Windows, EBUSY is a file that
// another program holds open).
std::string error_text(int error);

// What went wrong with a write of `path`, in one line that shows the name as shown_name does
// ("cannot write NAME: No space left on device"); nothing when it was done.
std::optional<std::string> write_failure(const write_result& result, const std::string& path);

// Nothing, or a regular file (not a link to one) stands at `path`: what may be replaced. Sets
// errno to EEXIST when something else stands there, or to why it could not be looked at.
bool replaceable(const std::string& path);

// A mapped file that another program cuts short while it is read raises SIGBUS on the bytes that
// went. From this call on, that ends the program at once with `message` (a line that lives as
// long as the program) on standard error and status 1, as a file that cannot be read would,
// never as a crash. A new file not yet finished then leaves nothing behind. Where files are read
// into memory instead (Windows), a read that comes up short of the size the file had when it was
// opened ends the program the same way.
void end_when_a_mapped_file_shrinks(const char* message);

// A file of these bytes at `path`, replacing a regular file there, as new_file writes it.
write_result write_replacing_file(const std::string& path, std::string_view bytes);

// The same for an edit, only while the file at `path` still holds `expected`: nullopt, and
// nothing written, when another program saved something else there meanwhile. The file keeps
// all it is beside its bytes: its owner, group, mode, extended attributes (ACL entries) and
// hard links; where a new file cannot have them all, the bytes are written into the file itself
// (see rewrite_holding). A file its mode makes read-only is left (`read_only`) unless
// `even_read_only`.
std::optional<write_result> write_replacing_file_holding(const std::string& path, std::string_view bytes,
                                                         std::string_view expected, bool even_read_only = false);

}  // namespace files

// Replacing a file that another program may save at the same moment, keeping what it is beside
// its bytes: the system's own steps for new_file, one side per system beside this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace files {

enum class replaced { done, changed, failed };  // failed: errno says why

// Gives the new file open as `fd` what the file at `old_path` has beside its bytes: its owner,
// group and mode and every extended attribute (its ACL entries among them). False, errno set,
// when any of it could not be given (another user's file, say); what could be stays given.
bool take_attributes(int fd, const std::string& old_path);

// Moves the finished file named `fresh` over `path` in one step, only while `path` holds
// `expected` (any bytes when none are given), looked at once the move is made so that no save
// in between goes unseen: a file that held anything else is put back and `changed` returned,
// and `fresh` still names the new file. The move is synced to the disk.
replaced move_over_holding(const std::string& fresh, const std::string& path, std::optional<std::string_view> expected);

// Writes `bytes` into the file at `path` itself, so that its hard links and all it is stay,
// only while it holds `expected`. A synced copy of `expected` stands beside it (`aside`) until
// the new bytes are synced, so a crash while it is written leaves the old bytes there.
replaced rewrite_holding(const std::string& path, std::string_view bytes, std::string_view expected,
                         const std::string& aside);

// The file's mode gives this user no write (for the superuser, no one): its owner made it
// read-only.
bool read_only(const std::string& path);

}  // namespace files

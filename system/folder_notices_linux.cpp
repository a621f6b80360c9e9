/*
 * Watches a folder through inotify: open() gives the descriptor to poll, and saved() empties it
 * while looking for one name.
 */
#include "system/folder_notices.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

namespace os::folder_notices {
namespace {

// A file written in place is told of when its writer closes it, one renamed over it when it moves
// in.
constexpr std::uint32_t saves = IN_CLOSE_WRITE | IN_MOVED_TO;

}  // namespace

int open(const std::string& folder) {
    const int notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices >= 0 && inotify_add_watch(notices, folder.c_str(), saves) < 0) {
        close(notices);
        return -1;
    }
    return notices;
}

bool saved(int notices, const std::string& name) {
    alignas(inotify_event) char events[4096];
    bool seen = false;
    for (ssize_t got; (got = read(notices, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->len > 0 && name == e->name) seen = true;
            // Events vary in length: the name, padded to len bytes, follows the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    return seen;
}

}  // namespace os::folder_notices

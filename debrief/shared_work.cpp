#include "debrief/shared_work.h"

#include <algorithm>

#include "system/threads.h"

namespace debrief {

work_sharing sharing_for(std::size_t bytes) {
    // Below a couple of megabytes starting threads costs a process more than they save; above,
    // a thread for every half megabyte, a few at most.
    constexpr std::size_t smallest_shared = 2'000'000;
    constexpr std::size_t bytes_per_thread = 1 << 19;
    constexpr unsigned most_threads = 8;
    if (bytes < smallest_shared) return {};
    const unsigned cores = os::usable_processors();
    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>(bytes / bytes_per_thread, std::min(cores, most_threads)));
    if (threads < 2) return {};
    return {threads, work_sharing{}.part_bytes};
}

}  // namespace debrief

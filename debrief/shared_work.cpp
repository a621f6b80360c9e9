#include "debrief/shared_work.h"

#include <algorithm>

namespace debrief {

work_sharing sharing_for(std::size_t bytes) {
    constexpr std::size_t smallest_shared = 1 << 19;
    constexpr unsigned most_threads = 8;
    const unsigned cores = std::thread::hardware_concurrency();
    if (bytes < smallest_shared || cores < 2) return {};
    return {std::min(cores, most_threads), work_sharing{}.part_bytes};
}

}  // namespace debrief

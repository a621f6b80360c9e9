#include "assembler/raw_places.h"

#include <algorithm>

#include "format/source_rules.h"

namespace assembler {

raw_places::raw_places(std::string_view raw) {
    const std::size_t end = std::min(raw.find(format::end_of_input), raw.size());
    for (std::size_t at = raw.find(format::carriage_return); at < end; at = raw.find(format::carriage_return, at + 1))
        dropped_.push_back(at);
}

std::size_t raw_places::raw_of(std::size_t at) const {
    // Each byte 13 dropped before it moves a byte on by one; the byte behind the j-th one
    // stands at dropped_[j] - j as read.
    std::size_t lo = 0, hi = dropped_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (dropped_[mid] - mid <= at)
            lo = mid + 1;
        else
            hi = mid;
    }
    return at + lo;
}

std::size_t raw_places::read_of(std::size_t raw_at) const {
    return raw_at - static_cast<std::size_t>(std::lower_bound(dropped_.begin(), dropped_.end(), raw_at) - dropped_.begin());
}

}  // namespace assembler

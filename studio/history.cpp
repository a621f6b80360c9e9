#include "studio/history.h"

namespace studio {

void record(edit_history& history, edit_step step, std::size_t limit) {
    history.steps.resize(history.made);
    history.steps.push_back(std::move(step));
    ++history.made;
    std::size_t held = 0;
    for (const auto& [was, is] : history.steps) held += was.size() + is.size();
    std::size_t dropped = 0;
    for (; history.steps.size() - dropped > 1 && held > limit; ++dropped)
        held -= history.steps[dropped].before.size() + history.steps[dropped].after.size();
    history.steps.erase(history.steps.begin(), history.steps.begin() + static_cast<std::ptrdiff_t>(dropped));
    history.made -= dropped;
}

}  // namespace studio

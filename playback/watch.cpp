#include "playback/watch.h"

namespace playback {

watched_briefing::watched_briefing(const std::string& path, std::function<reading()> read, played_file first)
    : watch_(path), read_(std::move(read)), current_(std::move(first)) {}

std::optional<briefing_follower::news> watched_briefing::wait(double seconds) {
    if (!watch_.wait(seconds, /*or_input=*/true)) return std::nullopt;  // a key wakes the player
    reading r = read_();
    std::string problem = std::move(r.problem);
    if (r.file && r.file->timeline.pages.empty())
        problem = "the briefing has no pages";
    else if (r.file)
        current_ = std::move(*r.file);
    return news{&current_.mission, &current_.timeline, std::move(problem)};
}

}  // namespace playback

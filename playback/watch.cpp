/*
 * Reads a briefing's source into a playable result, and keeps a player supplied with the newest
 * version that plays. Each wake of the watch runs the stored callback, and its outcome decides
 * whether current_ is replaced.
 */
#include "playback/watch.h"

#include "assembler/diagnostics.h"

namespace playback {

reading reading_of_source(std::string source, const std::string& shown) {
    reading in;
    auto played = play_source(source, shown);
    for (const auto& d : played.diagnostics) in.told += assembler::render(d, shown);
    if (const auto* error = played.file ? nullptr : assembler::first_error(played.diagnostics)) {
        const std::string told = assembler::render(*error, shown);
        // Without a newline, find gives npos and the whole text is kept.
        in.problem = told.substr(0, told.find('\n'));
    }
    in.file = std::move(played.file);
    in.source = std::move(source);
    in.words = std::move(played.words);
    return in;
}

watched_briefing::watched_briefing(const std::string& path, std::function<reading()> read, played_file first)
    : watch_(path), read_(std::move(read)), current_(std::move(first)) {}

std::optional<briefing_follower::news> watched_briefing::wait(double seconds) {
    if (!watch_.wait(seconds, /*or_input=*/true)) return std::nullopt;  // a key wakes the player
    reading r = read_();
    std::string problem = std::move(r.problem);
    // A briefing without pages leaves current_ as it was.
    if (r.file && r.file->timeline.pages.empty())
        problem = "the briefing has no pages";
    else if (r.file)
        current_ = std::move(*r.file);
    // These pointers lead into current_, whose contents the next playable save overwrites.
    return news{&current_.mission, &current_.timeline, std::move(problem)};
}

}  // namespace playback

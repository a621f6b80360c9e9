#include "studio/events.h"

#include <httplib.h>

#include <memory>

#include "studio/admission.h"

namespace studio {

namespace {

constexpr int most_streams = 8;  // pages following the saves at once; more get 503
constexpr auto keep_alive_comment = std::chrono::seconds(15);

}  // namespace

void shown_briefing::show(std::vector<std::string> diagnostics, std::string problem, std::optional<served> made) {
    std::lock_guard lock(mutex_);
    shown_.diagnostics = std::move(diagnostics);
    shown_.problem = std::move(problem);
    if (made) shown_.briefing = std::move(*made);
    ++shown_.version;
    changed_.notify_all();
}

void shown_briefing::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

std::optional<long> shown_briefing::version_after(long seen, std::chrono::seconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return stopping_ || shown_.version != seen; });
    if (stopping_) return std::nullopt;
    return shown_.version;
}

void event_streams::answer(httplib::Response& res, shown_briefing& shown) {
    if (++open_ > most_streams) {
        --open_;
        refuse(res, 503, "too many pages follow this briefing");
        return;
    }
    res.set_header("Cache-Control", "no-store");
    auto sent = std::make_shared<long>(-1);
    res.set_chunked_content_provider(
        "text/event-stream",
        [&shown, sent](std::size_t, httplib::DataSink& sink) {
            const auto now = shown.version_after(*sent, keep_alive_comment);
            if (!now) return false;
            std::string event = ": still here\n\n";
            if (*now != *sent) {
                *sent = *now;
                event = "data: " + std::to_string(*now) + "\n\n";
            }
            return sink.write(event.data(), event.size());
        },
        [this](bool) { --open_; });
}

}  // namespace studio

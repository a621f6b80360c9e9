#include "studio/session.h"

#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "files/whole_files.h"
#include "system/heap.h"

namespace studio {

namespace {

constexpr double save_wait = 0.5;  // how often the watcher looks up from waiting

// One diagnostic a line, each told whole (its source line and caret too).
std::vector<std::string> told_apart(const std::string& told) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < told.size()) {
        // A new diagnostic begins at a line that does not start with a space.
        std::size_t end = told.find('\n', at);
        while (end != std::string::npos && end + 1 < told.size() && told[end + 1] == ' ') end = told.find('\n', end + 1);
        end = end == std::string::npos ? told.size() : end + 1;
        out.push_back(told.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace

void take(session& s, playback::reading r, const std::string& revision) {
    std::string read_from = r.source.empty() ? "" : etag_of(r.source);
    std::vector<std::string> diagnostics = told_apart(r.told);
    std::optional<served> made;
    std::string problem = std::move(r.problem);
    const auto cannot_play = [&](const std::string& why) {
        diagnostics.push_back(s.options.title + ": " + why + "\n");
        problem = s.options.title + ": " + why;
    };
    if (r.file && !r.file->timeline.pages.empty()) {
        try {
            made = served_of(*r.file, std::move(r.source), r.words, s.options.ticks_per_second);
            if (!revision.empty()) made->etag.insert(1, revision + "-");
        } catch (const std::bad_alloc&) {
            cannot_play("out of memory");
        }
    } else if (r.file) {
        cannot_play("the briefing has no pages");
    }
    s.shown.show(std::move(read_from), std::move(diagnostics), std::move(problem), std::move(made));
    // The briefing before and what making this one took go back to the system, so that each save
    // starts from the memory that the briefings shown hold.
    os::give_back_free_memory();
}

playback::reading file_link::read_now() {
    try {
        return read_();
    } catch (const std::bad_alloc&) {
        playback::reading r;
        r.told = session_.options.title + ": out of memory\n";
        return r;
    }
}

replaced file_link::written(const std::string& bytes, const std::string& expected, std::string_view why_not) {
    const auto written = files::write_replacing_file_holding(path_, bytes, expected);
    if (!written) return {412, std::string(why_not)};
    // Its owner made it read-only: a refusal of the edit, not a failure of the server.
    if (written->status == files::write_status::read_only) return {409, *files::write_failure(*written, path_)};
    if (written->status != files::write_status::done)
        return {500, std::string("cannot write the source: ") + std::strerror(written->error)};
    take(session_, read_now());  // the watcher sees the save too
    return {};
}

void file_link::replace(const std::string& bytes, const std::string& expected, std::string_view why_not,
                        std::function<void(replaced)> done) {
    done(written(bytes, expected, why_not));
}

// Whether the file holds the bytes that the latest save shown was read from: a save of the
// studio's own edit, shown as it was written, which read again would be shown twice. Asked under
// the lock that an edit holds while it writes and shows, so it is asked after the edit is shown.
bool file_link::shown_already() {
    const auto writing = session_.history.hold();
    const auto bytes = files::read_settled_file(path_);
    if (!bytes) return false;
    const std::string tag = etag_of(bytes->text());
    return session_.shown.look([&](const shown& now) { return !now.read_from.empty() && now.read_from == tag; });
}

void file_link::follow() {
    while (!session_.shown.stopping())
        if (watch_.wait(save_wait) && !shown_already()) take(session_, read_now());
}

}  // namespace studio

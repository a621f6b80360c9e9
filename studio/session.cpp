#include "studio/session.h"

#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "files/whole_files.h"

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
    std::vector<std::string> diagnostics = told_apart(r.told);
    std::optional<served> made;
    if (r.file && !r.file->timeline.pages.empty()) {
        try {
            made = served_of(*r.file, std::move(r.source), r.words, s.options.ticks_per_second, s.options.title);
            if (!revision.empty()) made->etag.insert(1, revision + "-");
        } catch (const std::bad_alloc&) {
            diagnostics.push_back(s.options.title + ": out of memory\n");
        }
    } else if (r.file) {
        diagnostics.push_back(s.options.title + ": the briefing has no pages\n");
    }
    s.shown.show(std::move(diagnostics), std::move(made));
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

replaced file_link::replace(const std::string& bytes, const std::string& expected) {
    const auto written = files::write_replacing_file_holding(path_, bytes, expected);
    if (!written) return {412, "the file was saved since the page was shown; nothing was written"};
    // Its owner made it read-only: a refusal of the edit, not a failure of the server.
    if (written->status == files::write_status::read_only) return {409, *files::write_failure(*written, path_)};
    if (written->status != files::write_status::done)
        return {500, std::string("cannot write the source: ") + std::strerror(written->error)};
    take(session_, read_now());  // the watcher sees the save too
    return {};
}

void file_link::follow() {
    while (!session_.shown.stopping())
        if (watch_.wait(save_wait)) take(session_, read_now());
}

}  // namespace studio

#include "studio/served.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "playback/html.h"
#include "playback/json.h"
#include "studio/page_files.h"

namespace studio {

namespace {

// The words as the page gets them: one that is not UTF-8 goes as null, which the page refuses to
// edit, since the characters it would show in place of those bytes would be written back.
nlohmann::json shown_words(const std::vector<std::string>& words) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& w : words) {
        try {
            (void)nlohmann::json(w).dump();
            out.push_back(w);
        } catch (const nlohmann::json::type_error&) {
            out.push_back(nullptr);
        }
    }
    return out;
}

std::string etag_of(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

served served_of(const playback::played_file& f, std::string source, const playback::source_words& words,
                 double ticks_per_second, const std::string& title) {
    served s;
    s.data = playback::page_data(f.mission, f.timeline, ticks_per_second);
    const playback::page_additions additions{studio_body, studio_script};
    s.page = playback::briefing_page(s.data, title, &additions);
    s.script_at = s.page.rfind("<script>");  // the page's code comes last, after its data
    s.timeline_json = playback::timeline_json(f.mission, f.timeline, ticks_per_second);
    s.etag = etag_of(s.timeline_json);
    s.source = std::move(source);
    s.words = nlohmann::json{{"tags", shown_words(words.tags)}, {"texts", shown_words(words.texts)}}.dump();
    s.panels = format::panels_of(f.mission);
    return s;
}

}  // namespace studio

// The notices as briefplay's front ends show them, read back from what each writes, and files
// that give notices of every kind: a text past its panel, references to nothing, commands past
// the end, a damaged file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/format_builder.h"

namespace playback_notices {

// A text page whose body runs past its panel, shows a missing text, holds a command later than
// its end and one after it; a map page whose header runs past its panel, viewing a coordinate
// set the file lacks.
inline std::vector<std::uint8_t> overflowing_file() {
    test_brf::briefing b;
    b.objects = {{1, 1, 1, "Red", "", 0, {0, 0, 0, 0, 0, 0}}};
    b.triples = {{{8, 180, 0}, {8, 190, 0}, {0, 0, 0}, {16, 12, 0}, {16, 184, 0}}};
    const std::string long_text =
        "Red Squadron attacks the convoy at dawn, before it reaches the jump point. Blue flight "
        "covers the freighters while Red flight strikes the escort.";
    b.texts = {{"BRIEFING", ""}, {long_text, ""}, {"Go", ""}};
    b.pages = {{0, {0, 11, 1, 0, 12, 2, 20, 12, 9, 150, 11, 3, 100, 41, 120, 12, 3}},
               {1, {0, 15, 0, 0, 10, 11, 2, 60, 41}}};
    return test_brf::build(b);
}

// The same file cut inside its texts: the reader keeps what it can and says what it lost.
inline std::vector<std::uint8_t> damaged_file() {
    auto bytes = overflowing_file();
    bytes.resize(bytes.size() - 60);
    return bytes;
}

// A notice as --json gives it, and its line as every other front end writes it.
struct notice {
    std::optional<int> page, time;
    std::optional<double> seconds;
    std::string what;
    std::string line() const {
        if (!page) return what;
        char at[64];
        std::snprintf(at, sizeof at, " at %d ticks (%.1f s): ", *time, *seconds);
        return "page " + std::to_string(*page) + at + what;
    }
    // Shown on page `p` (from 1) at `t`: the whole file's, and the page's from its time on.
    bool applies(int p, int t) const { return !page || (*page == p && *time <= t); }
};

inline std::vector<notice> json_notices(const std::string& json) {
    std::vector<notice> out;
    const auto parsed = nlohmann::json::parse(json);
    for (const auto& n : parsed["notices"]) {
        notice got;
        if (!n["page"].is_null()) got.page = n["page"].get<int>();
        if (!n["time"].is_null()) got.time = n["time"].get<int>();
        if (!n["seconds"].is_null()) got.seconds = n["seconds"].get<double>();
        got.what = n["what"].get<std::string>();
        out.push_back(std::move(got));
    }
    return out;
}

inline std::vector<std::string> lines_of(const std::vector<notice>& notices) {
    std::vector<std::string> out;
    for (const auto& n : notices) out.push_back(n.line());
    return out;
}

inline std::vector<std::string> lines_at(const std::vector<notice>& notices, int page, int time) {
    std::vector<std::string> out;
    for (const auto& n : notices)
        if (n.applies(page, time)) out.push_back(n.line());
    return out;
}

inline std::string unescaped(std::string_view markup) {
    constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t k = 0; k < markup.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities)
            if (markup.substr(k, entity.size()) == entity) {
                out += c, k += entity.size(), replaced = true;
                break;
            }
        if (!replaced) out += markup[k++];
    }
    return out;
}

// The texts of the elements `open` ... `close` between `from` and `to`, tags inside them dropped.
inline std::vector<std::string> texts_between(const std::string& markup, std::string_view from, std::string_view to,
                                              std::string_view open, std::string_view close) {
    std::vector<std::string> out;
    const auto begin = markup.find(from);
    if (begin == std::string::npos) return out;
    const auto end = markup.find(to, begin);
    for (auto at = markup.find(open, begin); at < end; at = markup.find(open, at)) {
        const auto inner = markup.find('>', at) + 1;
        const auto stop = markup.find(close, inner);
        std::string text;
        bool in_tag = false;
        for (const char c : std::string_view(markup).substr(inner, stop - inner)) {
            if (c == '<' || c == '>') in_tag = c == '<';
            else if (!in_tag) text += c;
        }
        out.push_back(unescaped(text));
        at = stop;
    }
    return out;
}

// The notices below a picture (--svg, --at, the web page's frames).
inline std::vector<std::string> svg_notices(const std::string& svg) {
    return texts_between(svg, "<g class=\"notices\"", "</g>", "<text", "</text>");
}

// The web page's list of notices ("none" when there are none).
// The web page's list, as its script fills it: from the data the page holds.
inline std::vector<std::string> html_notices(const std::string& html) {
    const std::string opening = "<script type=\"application/json\" id=\"briefing\">";
    const auto begin = html.find(opening);
    if (begin == std::string::npos) return {};
    const auto from = begin + opening.size();
    const auto data = nlohmann::json::parse(html.substr(from, html.find("</script>", from) - from));
    std::vector<std::string> out;
    for (const auto& n : data["notices"]) out.push_back(n["text"]);
    return out;
}

}  // namespace playback_notices

#include "studio/served.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "playback/html.h"
#include "playback/json.h"
#include "system/threads.h"

namespace studio {

namespace {

// The words as the page gets them: one that is not UTF-8 goes as null, which the page refuses to
// edit, since the characters it would show in place of those bytes would be written back.
std::vector<std::string> shown_words(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const auto& w : words) {
        try {
            out.push_back(nlohmann::json(w).dump());
        } catch (const nlohmann::json::type_error&) {
            out.emplace_back("null");
        }
    }
    return out;
}

void add_list(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t k = 0; k < items.size(); ++k) (k > 0 ? out += ',' : out) += items[k];
    out += ']';
}

// A list's change, where it differs: its length and the items that differ, by index.
void add_change(std::string& out, std::string_view name, const std::vector<std::string>& before,
                const std::vector<std::string>& after) {
    if (before == after) return;
    std::string at;
    for (std::size_t k = 0; k < after.size(); ++k)
        if (k >= before.size() || before[k] != after[k]) (at.empty() ? at : at += ',') += '"' + std::to_string(k) + "\":" + after[k];
    (out.size() > 1 ? out += ',' : out) += '"' + std::string(name) + "\":{\"length\":" + std::to_string(after.size()) +
                                          ",\"at\":{" + at + "}}";
}

}  // namespace

namespace {

constexpr std::uint64_t fnv_basis = 14695981039346656037ull;  // FNV-1a

std::uint64_t hashed_on(std::uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    return hash;
}

std::string tag_of(std::uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

constexpr std::size_t piece_size = std::size_t{1} << 20;

// The timeline's JSON in pieces of about a megabyte: grown whole, its text would be copied at
// each doubling and held with room to spare.
std::vector<std::string> timeline_pieces(const playback::played_file& f, double ticks_per_second) {
    std::vector<std::string> pieces;
    playback::write_timeline_json(f.mission, f.timeline, ticks_per_second, [&](std::string_view piece) {
        if (pieces.empty() || pieces.back().size() + piece.size() > piece_size) pieces.emplace_back().reserve(piece_size);
        pieces.back() += piece;
    });
    if (!pieces.empty()) pieces.back().shrink_to_fit();
    return pieces;
}

}  // namespace

std::string etag_of(std::string_view bytes) { return tag_of(hashed_on(fnv_basis, bytes)); }

std::string etag_of(const std::vector<std::string>& pieces) {
    std::uint64_t hash = fnv_basis;
    for (const auto& piece : pieces) hash = hashed_on(hash, piece);
    return tag_of(hash);
}

std::string joined(const std::vector<std::string>& pieces) {
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (const auto& piece : pieces) out += piece;
    return out;
}

served served_of(const playback::played_file& f, std::string source, const playback::source_words& words,
                 double ticks_per_second) {
    served s;
    // The timeline's JSON takes as long to make as the page's data: it is made beside it, on a
    // thread of its own where one is to be had.
    std::exception_ptr failed_beside;
    bool made_beside = false;
    {
        os::small_thread beside;
        try {
            beside = os::small_thread([&] {
                try {
                    s.timeline_json = timeline_pieces(f, ticks_per_second);
                } catch (...) {
                    failed_beside = std::current_exception();
                }
            });
            made_beside = true;
        } catch (...) {
            // No thread to be had: made here below.
        }
        s.held.data = playback::page_data_parts(f.mission, f.timeline, ticks_per_second);
    }
    if (failed_beside) std::rethrow_exception(failed_beside);
    if (!made_beside) s.timeline_json = timeline_pieces(f, ticks_per_second);
    s.etag = etag_of(s.timeline_json);
    s.source = std::make_shared<const std::string>(std::move(source));
    s.held.tag_words = shown_words(words.tags);
    s.held.text_words = shown_words(words.texts);
    s.panels = format::panels_of(f.mission);
    return s;
}

std::string whole(const served& s) {
    if (s.etag.empty()) return "\"words\": null, \"briefing\": " + playback::joined(s.held.data);
    std::string out = "\"words\": {\"tags\": ";
    add_list(out, s.held.tag_words);
    out += ", \"texts\": ";
    add_list(out, s.held.text_words);
    return out + "}, \"briefing\": " + playback::joined(s.held.data);
}

std::string changes_between(const page_held& before, const page_held& after) {
    const playback::page_parts &was = before.data, &is = after.data;
    std::string out = "{";
    if (was.head != is.head) out += "\"head\":" + is.head;
    add_change(out, "objects", was.objects, is.objects);
    add_change(out, "tags", was.tags, is.tags);
    add_change(out, "pages", was.pages, is.pages);
    add_change(out, "notices", was.notices, is.notices);
    add_change(out, "tag_words", before.tag_words, after.tag_words);
    add_change(out, "text_words", before.text_words, after.text_words);
    if (was.texts != is.texts) {
        std::map<std::string_view, std::string_view> gone;
        for (const auto& [key, picture] : was.texts) gone[key] = picture;
        std::string texts;
        for (const auto& [key, picture] : is.texts) {
            const auto found = gone.find(key);
            if (found == gone.end() || found->second != picture) (texts.empty() ? texts : texts += ',') += key + ':' + picture;
            if (found != gone.end()) gone.erase(found);
        }
        for (const auto& [key, picture] : gone) (texts.empty() ? texts : texts += ',') += std::string(key) + ":null";
        (out.size() > 1 ? out += ',' : out) += "\"texts\":{" + texts + "}";
    }
    return "\"changes\": " + out + "}";
}

}  // namespace studio

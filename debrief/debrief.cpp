#include "debrief/debrief.h"

#include "debrief/text_layout.h"
#include "debrief/write_source.h"

namespace debrief {

bool decompile(std::span<const std::uint8_t> file, const format::loss_sink& lost,
               const std::function<void(std::string_view)>& out,
               const std::function<void(std::size_t)>& consumed) {
    return decompile(file, lost, out, consumed, sharing_for(file.size()));
}

bool decompile(std::span<const std::uint8_t> file, const format::loss_sink& lost,
               const std::function<void(std::string_view)>& out,
               const std::function<void(std::size_t)>& consumed, const work_sharing& sharing) {
    bool any = false;
    const format::loss_sink counted = [&](const format::loss& l) {
        any = true;
        lost(l);
    };
    // The texts, most of the file, are read where they stand; what comes before them is in the
    // mission now, and its bytes may go.
    format::work_runner apart;
    if (sharing.threads > 0)
        apart = [&](std::size_t count, const std::function<void(std::size_t)>& work) { run_apart(count, sharing.threads, work); };
    format::mission_reading read = format::read_mission(file, {.texts_left_in_file = true}, counted, consumed, apart);
    std::vector<text_view> texts;
    texts.reserve(read.text_places.size());
    for (const format::offset place : read.text_places) {
        const auto bytes = format::text_at(file, place);
        texts.emplace_back(bytes.chars, bytes.highlight);
    }
    if (consumed) consumed(read.text_places.empty() ? file.size() : static_cast<std::size_t>(read.text_places.front()));
    read.text_places = {};
    // Texts no paragraph can carry as they stand are changed the least; each change is a loss,
    // after the file's losses before the texts and before those where the text section ends.
    auto fitted = fit_texts(texts, sharing);
    for (const auto& [j, changes] : fitted.changes)
        for (const auto& change : changes)
            counted({"text " + std::to_string(j + 1),
                     "character " + std::to_string(change.character) + " " + change.what, ""});
    for (const auto& l : read.losses) counted(l);
    fitted.changes = {};
    read.losses = {};
    write_source(read.content, texts, fitted.layouts, out, sharing);
    return any;
}

decompiled decompile(std::span<const std::uint8_t> file) {
    decompiled result;
    decompile(
        file, [&](const format::loss& l) { result.losses.push_back(l); },
        [&](std::string_view piece) { result.source += piece; });
    return result;
}

}  // namespace debrief

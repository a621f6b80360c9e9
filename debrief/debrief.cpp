#include "debrief/debrief.h"

#include "debrief/text_layout.h"
#include "debrief/write_source.h"

namespace debrief {

decompiled decompile(std::span<const std::uint8_t> file) {
    format::mission_reading read = format::read_mission(file);
    // Texts no paragraph can carry as they stand are changed the least; each change is a loss,
    // among the file's losses where the texts stand.
    std::vector<format::loss> changes;
    const auto fitted = fit_texts(read.content.texts);
    for (std::size_t j = 0; j < fitted.size(); ++j)
        for (const auto& change : fitted[j])
            changes.push_back({"text " + std::to_string(j + 1),
                               "character " + std::to_string(change.character) + " " + change.what, ""});
    auto& losses = read.losses;
    losses.insert(losses.begin() + static_cast<std::ptrdiff_t>(read.texts_end), changes.begin(), changes.end());
    return {write_source(read.content), std::move(losses)};
}

}  // namespace debrief

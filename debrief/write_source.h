// A mission as briefing source text, laid out as an author would write it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "debrief/shared_work.h"
#include "debrief/text_layout.h"
#include "format/mission.h"

namespace debrief {

// Sections in the usual order, one key per line, indented by block (keywords drop the spaces;
// tag and text lines, which keep them, stand at the left), an id line in every object block.
// Every value of `m` must be one a source can carry (debrief's reading makes them so).
std::string write_source(const format::mission& m);

// The same handed to `out` in pieces of a bounded size, in order.
using text_sink = std::function<void(std::string_view text)>;
void write_source(const format::mission& m, const text_sink& out);
// With `texts` in place of the mission's, each text's paragraph laid out as `layouts` says (one
// for each text, as fit_texts gives); with `sharing`, the pieces are written on its threads and
// handed to `out` on the calling one, which may throw std::bad_alloc only having taken nothing:
// the piece is then handed over again once the threads have gone.
void write_source(const format::mission& m, const std::vector<text_view>& texts,
                  const std::vector<paragraph_layout>& layouts, const text_sink& out, const work_sharing& sharing = {});

}  // namespace debrief

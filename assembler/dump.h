// The gathered mission record as text, for comparing it with its source.
#pragma once

#include <ostream>

#include "assembler/texts_in_source.h"
#include "format/mission.h"

namespace assembler {

// Objects, tags, texts, pages and the single values, with the counters as they stand.
// `kept`: where the texts stayed, when they stayed in the source.
void dump(const format::mission& m, std::ostream& out, const texts_in_source* kept = nullptr);

}  // namespace assembler

// The gathered mission record as text, for comparing it with its source.
#pragma once

#include <ostream>

#include "format/mission.h"

namespace assembler {

// Objects, tags, texts, pages and the single values, with the counters as they stand.
void dump(const format::mission& m, std::ostream& out);

}  // namespace assembler

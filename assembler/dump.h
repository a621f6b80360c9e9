// The gathered mission record as text, for comparing it with its source.
#pragma once

#include <ostream>

#include "mission_record.h"

namespace assembler {

// Objects, tags, texts, pages and the single values, with the counters as they stand.
void dump(const mission_record& mission, std::ostream& out);

}  // namespace assembler

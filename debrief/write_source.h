// A mission as briefing source text, laid out as an author would write it.
#pragma once

#include <string>

#include "format/mission.h"

namespace debrief {

// Sections in the usual order, one key per line, indented by block (keywords drop the spaces;
// tag and text lines, which keep them, stand at the left), an id line in every object block.
// Every value of `m` must be one a source can carry (debrief's reading makes them so).
std::string write_source(const format::mission& m);

}  // namespace debrief

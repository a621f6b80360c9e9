// One parser per section of the source. Each is called after its opening keyword, reads up to
// its closing keyword or the end of the input, and fills the mission record. Warnings go to
// `messages`; an error throws assembly_error with its message.
#pragma once

#include <ostream>
#include <string_view>

#include "format/mission.h"
#include "assembler/source.h"

namespace assembler {

void read_setup(source& in, format::mission& m, std::ostream& messages);
void read_briefing_setup(source& in, format::mission& m, std::ostream& messages);
void read_objects(source& in, format::mission& m, std::ostream& messages);
void read_pages(source& in, format::mission& m, std::ostream& messages);
void read_tags(source& in, format::mission& m, std::ostream& messages);
void read_texts(source& in, format::mission& m, std::ostream& messages);

}  // namespace assembler

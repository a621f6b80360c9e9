// One parser per section of the source. Each is called after its opening keyword, reads up to
// its closing keyword or the end of the input, and fills the mission record. Warnings go to
// `messages`; an error throws assembly_error with its message.
#pragma once

#include <ostream>
#include <string_view>

#include "mission_record.h"
#include "source.h"

namespace assembler {

void read_setup(source& in, mission_record& mission, std::ostream& messages);
void read_briefing_setup(source& in, mission_record& mission, std::ostream& messages);
void read_objects(source& in, mission_record& mission, std::ostream& messages);
void read_pages(source& in, mission_record& mission, std::ostream& messages);
void read_tags(source& in, mission_record& mission, std::ostream& messages);
void read_texts(source& in, mission_record& mission, std::ostream& messages);

// The caret pass over a text's raw lines: newlines go, a caret flips `highlighted` and goes.
// The state carries over from one text to the next.
text_record mark_highlights(std::string_view raw, bool& highlighted);

}  // namespace assembler

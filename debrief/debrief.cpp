#include "debrief.h"

#include "write_source.h"

namespace debrief {

decompiled decompile(std::span<const std::uint8_t> file) {
    reading read = read_briefing(file);
    return {write_source(read.content), std::move(read.losses)};
}

}  // namespace debrief

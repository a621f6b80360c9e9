// Times as an author types them: clock ticks ("182", "-20"), or seconds with an s ("10s",
// "1.5s", "-2s"). Seconds become ticks at the rate, rounded toward zero (so down for a time):
// at 18.2 ticks a second 1.5s is 27 ticks and -1.5s is -27.
#pragma once

#include <optional>
#include <string_view>

#include "format/briefing_format.h"

namespace format {

// The number `typed` is when it is a whole number in decimal, nothing else around it.
std::optional<long> whole_number(std::string_view typed);

long ticks_in(double seconds, double rate = ticks_per_second);

// The time `typed` gives in ticks, or nothing when it is neither a whole number nor a number of
// seconds (or one too large for a long).
std::optional<long> typed_ticks(std::string_view typed, double rate = ticks_per_second);

// A page's last command gives the pilot at least this long to read before its end.
constexpr double reading_seconds = 5;

}  // namespace format

// The example mission's source (examples/mission.b), built in for the fuzzers that serve it.
#pragma once

namespace fuzz {

extern const char* const example_mission;

}  // namespace fuzz

// An edit shown as a unified diff, as `diff -u` and `patch` know it.
#pragma once

#include <string>
#include <string_view>

namespace edit {

// The lines that differ between `before` and `after`, which differ in one stretch of lines, or
// in lines that pair one for one where the stretch keeps its line count (every number of a
// shift), with `context` lines around each change; `name` heads both sides. Nothing when they
// are equal.
std::string unified_diff(std::string_view before, std::string_view after, std::string_view name, int context = 3);

}  // namespace edit

/*
 * Turns typed times into ticks: a trailing s sends the text through the seconds path, anything
 * else must parse as a whole number.
 */
#include "format/times.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace format {

std::optional<long> whole_number(std::string_view typed) {
    long value = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    // The end check refuses "12x", where from_chars stops early; a leading plus or space fails
    // too.
    if (typed.empty() || error != std::errc{} || end != typed.data() + typed.size()) return std::nullopt;
    return value;
}

long ticks_in(double seconds, double rate) { return static_cast<long>(std::trunc(seconds * rate)); }

std::optional<long> typed_ticks(std::string_view typed, double rate) {
    if (!typed.ends_with('s')) return whole_number(typed);
    // Copied because strtod needs a terminating null.
    const std::string seconds(typed.substr(0, typed.size() - 1));
    // strtod would take spaces, hexadecimal and "inf": seconds are written as decimals.
    if (seconds.empty() || seconds.find_first_not_of("+-.0123456789") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    // "1-2" passes the character filter but stops strtod at the minus; enough digits overflow to
    // infinity.
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    const double ticks = std::trunc(value * rate);
    // Bounding by int keeps the cast defined where long has 32 bits.
    if (std::fabs(ticks) > static_cast<double>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<long>(ticks);
}

}  // namespace format

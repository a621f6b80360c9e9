// Numbers as an editor sends them, taken only when they are whole numbers in range: a float, a
// negative line or 1e30 is the request's fault, answered as InvalidParams, never converted.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lsp {

// A request's params that do not say what the protocol asks of them.
struct bad_params : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The protocol's integer and uinteger: positions, lines and versions stay within them.
constexpr std::int64_t integer_min = -2147483648LL, integer_max = 2147483647LL;

// `j` (the value of `name`) as a whole number from `min` to `max`; bad_params otherwise.
std::int64_t whole_number(const nlohmann::json& j, std::string_view name, std::int64_t min = integer_min,
                          std::int64_t max = integer_max);

}  // namespace lsp

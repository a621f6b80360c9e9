#include "lsp/client_numbers.h"

#include <string>

namespace lsp {

std::int64_t whole_number(const nlohmann::json& j, std::string_view name, std::int64_t min, std::int64_t max) {
    // An unsigned number past the signed range is past any range asked for.
    const bool in_range = j.is_number_integer() && (!j.is_number_unsigned() || j.get<std::uint64_t>() <= static_cast<std::uint64_t>(max)) &&
                          j.get<std::int64_t>() >= min && j.get<std::int64_t>() <= max;
    if (!in_range)
        throw bad_params("\"" + std::string(name) + "\" must be a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not " + j.dump());
    return j.get<std::int64_t>();
}

}  // namespace lsp

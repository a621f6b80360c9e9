/*
 * Copies the argument whole or rebuilds a short option from its letter.
 */
#include "command_line/option_spelling.h"

#include <string_view>

namespace command_line {

std::string option_as_written(int short_option, const char* written) {
    const std::string_view as_written(written);
    if (as_written.starts_with("--") || short_option == 0) return std::string(as_written);
    // Short options can share one argument: 'v' from "-xv" gives "-v".
    return {'-', static_cast<char>(short_option)};
}

}  // namespace command_line

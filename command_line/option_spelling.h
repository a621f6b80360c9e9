// How an option stood on the command line, for the messages that name it.
#pragma once

#include <string>

namespace command_line {

// The option getopt_long stopped at, as it was written: a long one whole ("--name=value" too),
// a short one as '-' and its letter.
std::string option_as_written(int short_option, const char* written);

}  // namespace command_line

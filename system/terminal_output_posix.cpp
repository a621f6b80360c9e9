/*
 * Asks isatty about descriptor 1, where only the answer 1 means yes.
 */
#include "system/terminal_output.h"

#include <unistd.h>

namespace os {

bool standard_output_is_a_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace os

/*
 * Asks the C runtime about stdout's descriptor; a nonzero answer means yes.
 */
#include "system/terminal_output.h"

#include <io.h>
#include <stdio.h>

namespace os {

bool standard_output_is_a_terminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace os
